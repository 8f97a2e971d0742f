// Camera placement for the view presets and the wheel zoom.
#pragma once

#include "scene/Camera.h"

namespace core {

enum TPohled { pohXY = 0, pohXZ = 1, pohYZ = 2, pohISO = 3, pohVse = 4 };

// Places `target` and `camera` (both children of an unrotated, unscaled group
// at the origin, so their positions are world positions) so that `obj` fills
// a view of W x H pixels. Orthographic when `orto`. An object without extent
// in the axes a view uses is framed as if it were 1 mm wide, so nothing
// divides by zero.
void NastavPohled(scene::TCamera& camera, scene::TBaseSceneObject& target, const scene::TBaseSceneObject& obj,
                  int pohled, int W, int H, bool orto);

// One wheel event over the view: WheelDelta in eighths of a degree (120 a
// notch), SmerZoom +1 or -1. The camera's own style decides.
void ZoomKoleckem(scene::TCamera& camera, int SmerZoom, int WheelDelta);

}  // namespace core
