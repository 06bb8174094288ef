#pragma once
// Actions: named commands that key bindings, menus and elements send. An action type
// registers itself by name with the app (explicitly, so a static library keeps it).

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "kelv/platform/error.h"

namespace kelv {

class Action {
public:
    virtual ~Action() = default;
    virtual std::string_view name() const = 0;
    virtual std::unique_ptr<Action> boxed_clone() const = 0;
    virtual bool equals(const Action& other) const = 0;
    std::type_index type() const { return typeid(*this); }
};

// Derive `struct Save : ActionBase<Save> { static constexpr std::string_view action_name = "editor::Save"; };`
// A payload-carrying action adds members, `operator==`, and a static
// `std::expected<T, Error> from_data(std::string_view)` for bindings that carry data.
template <class Derived>
class ActionBase : public Action {
public:
    std::string_view name() const override { return Derived::action_name; }
    std::unique_ptr<Action> boxed_clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool equals(const Action& other) const override {
        auto* o = dynamic_cast<const Derived*>(&other);
        if (!o) return false;
        if constexpr (requires(const Derived& a) { a == a; })
            return static_cast<const Derived&>(*this) == *o;
        else
            return true;
    }
};

// A copyable owner of one action.
class ActionBox {
public:
    ActionBox() = default;
    ActionBox(const Action& a) : action_(a.boxed_clone()) {}
    ActionBox(std::unique_ptr<Action> a) : action_(std::move(a)) {}
    ActionBox(const ActionBox& o) : action_(o.action_ ? o.action_->boxed_clone() : nullptr) {}
    ActionBox(ActionBox&&) = default;
    ActionBox& operator=(const ActionBox& o) {
        if (this != &o) action_ = o.action_ ? o.action_->boxed_clone() : nullptr;
        return *this;
    }
    ActionBox& operator=(ActionBox&&) = default;

    const Action* get() const { return action_.get(); }
    const Action& operator*() const { return *action_; }
    const Action* operator->() const { return action_.get(); }
    explicit operator bool() const { return action_ != nullptr; }
    template <class T>
    const T* as() const { return dynamic_cast<const T*>(action_.get()); }
    friend bool operator==(const ActionBox& a, const ActionBox& b) {
        if (!a.action_ || !b.action_) return !a.action_ && !b.action_;
        return a.action_->equals(*b.action_);
    }

private:
    std::unique_ptr<Action> action_;
};

}  // namespace kelv
