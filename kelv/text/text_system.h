#pragma once
// The text system: font lookup, shaping and measuring (Pango over fontconfig and HarfBuzz).
// One per app; platforms create it and hand it out through Platform::text_system.

#include <memory>

namespace kelv {

class TextSystem {
public:
    TextSystem();
    ~TextSystem();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelv
