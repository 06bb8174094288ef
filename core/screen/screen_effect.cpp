#include "core/screen/screen_effect.h"

namespace vorna::core {

template <typename Effect>
    requires base::is_variant_alternative<Effect, ScreenEffect::Value>
ScreenEffect::ScreenEffect(Effect effect) : value(std::in_place_type<Effect>, std::move(effect)) {}

ScreenEffect::ScreenEffect(const ScreenEffect&) = default;
ScreenEffect::ScreenEffect(ScreenEffect&&) noexcept = default;
ScreenEffect& ScreenEffect::operator=(const ScreenEffect&) = default;
ScreenEffect& ScreenEffect::operator=(ScreenEffect&&) noexcept = default;
ScreenEffect::~ScreenEffect() = default;

bool operator==(const ScreenEffect&, const ScreenEffect&) = default;

// Every effect type, so the constructor above is compiled here once.
template ScreenEffect::ScreenEffect(ScreenEffect::LoadListing);
template ScreenEffect::ScreenEffect(ScreenEffect::LoadChildren);
template ScreenEffect::ScreenEffect(ScreenEffect::OpenFile);
template ScreenEffect::ScreenEffect(FileOperation);
template ScreenEffect::ScreenEffect(ScreenEffect::Undo);
template ScreenEffect::ScreenEffect(ScreenEffect::SetSystemClipboard);
template ScreenEffect::ScreenEffect(ScreenEffect::ConfirmDeletePermanently);
template ScreenEffect::ScreenEffect(ScreenEffect::PersistWorkspace);
template ScreenEffect::ScreenEffect(ScreenEffect::PersistViewState);
template ScreenEffect::ScreenEffect(ScreenEffect::CloseWindow);

} // namespace vorna::core
