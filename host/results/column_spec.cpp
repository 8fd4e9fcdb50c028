#include "host/results/column_spec.h"

namespace varnook {

std::vector<ColumnSpec> hostColumnTable() {
    return {
        {0, "标题", 0, 0, 640, SortType::Text},
        {1, "类型", 0, 0, 0, SortType::Text},
        {2, "地址", 0, 0, 0, SortType::Text},
    };
}

}  // namespace varnook
