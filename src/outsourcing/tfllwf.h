#pragma once

#include "outsourcing/browserform.h"

namespace quillon {

// "浏览外发": the records of bundles sent out.
class TFllwf : public BrowserForm {
    Q_OBJECT
public:
    explicit TFllwf(const WindowContext& context) : BrowserForm(context, Direction::Out) {}
};

// "浏览收货": the records of bundles received back, with their inspected quantities.
class TFllsh : public BrowserForm {
    Q_OBJECT
public:
    explicit TFllsh(const WindowContext& context) : BrowserForm(context, Direction::Back) {}
};

}  // namespace quillon
