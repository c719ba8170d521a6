/*
 * Runs the shared entry form in the sending direction, Direction::Out.
 */
#include "outsourcing/tfxzwf.h"

namespace quillon {

TFxzwf::TFxzwf(const WindowContext& context) : EntryForm(context, Direction::Out) {}

}  // namespace quillon
