#include "shell/pending_h4.h"

namespace quillon {
void setLoginRunner(LoginRunner*) {}
}  // namespace quillon
