/*
 * Runs the shared entry form in the receiving direction, Direction::Back.
 */
#include "outsourcing/tfxzsh.h"

namespace quillon {

TFxzsh::TFxzsh(const WindowContext& context) : EntryForm(context, Direction::Back) {}

}  // namespace quillon
