#include "kelv/text/text_system.h"

namespace kelv {

struct TextSystem::Impl {};

TextSystem::TextSystem() : impl_(std::make_unique<Impl>()) {}
TextSystem::~TextSystem() = default;

}  // namespace kelv
