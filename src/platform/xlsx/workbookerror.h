#pragma once

#include "platform/core/error.h"

namespace quillon::xlsx {

// A workbook that could not be written, or a file that is no readable workbook.
class WorkbookError : public Error {
public:
    using Error::Error;
};

}  // namespace quillon::xlsx
