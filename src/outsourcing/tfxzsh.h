#pragma once

#include "outsourcing/entryform.h"

namespace quillon {

// "裁片收货": bundles booked back in at a price level, to the unit they went out to.
class TFxzsh : public EntryForm {
    Q_OBJECT
public:
    explicit TFxzsh(const WindowContext& context);
};

}  // namespace quillon
