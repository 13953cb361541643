// The stroked font (not drawn yet: texts in it fall back to the 8 x 8 font).
#include "platform/graph.h"

namespace plat {

const StrokedFont* stroked_font() {
  return nullptr;
}

}  // namespace plat
