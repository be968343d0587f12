#include "gost/curve/engine/engine.h"

namespace tarnwell {

const CurveEngine* CurveEngine::find(const CurveValues&) { return nullptr; }

}  // namespace tarnwell
