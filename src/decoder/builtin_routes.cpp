#include "decoder/builtin_routes.h"

#include <iterator>

#include "core/legacy_ids.h"

namespace {

// The built-in decoders are linked in with the codecs subsystem; until a
// route is listed here its codec goes to FFmpeg.
const ZeBuiltinRoute* const kRoutes[] = {nullptr};

}  // namespace

const ZeBuiltinRoute* ZeFindBuiltinRoute(ZeStreamKind kind, AVCodecID id) {
  for (const ZeBuiltinRoute* route : kRoutes)
    if (route && route->kind == kind && route->matches(id)) return route;
  return nullptr;
}
