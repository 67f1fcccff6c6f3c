// File sizes in text. The count goes through a single-precision float first, as the
// thresholds and the shown values have always been computed that way.
#include "tools/foundation/SizeText.h"

#include "tools/foundation/ResourceText.h"

namespace {

constexpr UINT IDS_SIZE_BYTES = 5158;
constexpr UINT IDS_SIZE_KB = 5208;
constexpr UINT IDS_SIZE_MB = 5235;
constexpr UINT IDS_SIZE_GB = 5202;

}  // namespace

CString GetFileSizeString(INT64 bytes) {
    const float size = static_cast<float>(bytes);
    if (size > 1073741824.0f)
        return FormatString(IDS_SIZE_GB, size / 1073741824.0f);
    if (size > 1048576.0f)
        return FormatString(IDS_SIZE_MB, size / 1048576.0f);
    if (size > 1024.0f)
        return FormatString(IDS_SIZE_KB, size / 1024.0f);
    CString text;
    text.Format(u"%I64d ", bytes);
    return text + LoadStringW(IDS_SIZE_BYTES);
}
