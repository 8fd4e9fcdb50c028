#include "host/results/column_spec.h"

namespace varnook {

std::vector<ColumnSpec> hostColumnTable() {
    return {
        {0, "\xB1\xEA\xCC\xE2", 0, 0, 640, SortType::Text},  // 标题
        {1, "isweb", 0, 0, 0, SortType::Text},
        {2, "\xB5\xD8\xD6\xB7", 0, 0, 0, SortType::Text},  // 地址
    };
}

}  // namespace varnook
