// An invisible layer that lets a bar follow its own laid-out width: the bar's
// render reads the width stored at the last paint, and the probe stores a new
// one and asks the view to render again when the bar was resized.
#pragma once

#include <functional>

#include "kelv/app/app.h"
#include "kelv/element/element.h"

namespace vorna::ui {

struct ChromeView;

// True when a width measured at paint should replace the stored one: changes
// of half a pixel or less are layout noise and would only cost a render.
bool width_changed(float measured, float stored);

// Covers its parent (which must be positioned); `stored` gives the width the
// bar was rendered for and `store` keeps a new one.
kelv::AnyElement width_probe(std::function<float()> stored, std::function<void(float)> store,
                             kelv::WeakEntity<ChromeView> view, kelv::App& app);

} // namespace vorna::ui
