/*
 * Returns the host's three column specs in column order; only the title column starts visible, at
 * 640 px.
 */
#include "host/results/column_spec.h"

namespace varnook {

std::vector<ColumnSpec> hostColumnTable() {
    return {
        {TitleColumn, "标题", 0, 0, 640, SortType::Text},
        {KindColumn, "类型", 0, 0, 0, SortType::Text},
        {AddressColumn, "地址", 0, 0, 0, SortType::Text},
    };
}

}  // namespace varnook
