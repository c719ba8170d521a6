#pragma once

#include "outsourcing/entryform.h"

namespace quillon {

// "裁片外发": bundles booked out to the chosen partner unit.
class TFxzwf : public EntryForm {
    Q_OBJECT
public:
    explicit TFxzwf(const WindowContext& context);
};

}  // namespace quillon
