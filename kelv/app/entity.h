#pragma once
// Entities: reference-counted state owned by the app and changed on the main thread only.
// Entity<T> is a strong handle, WeakEntity<T> a weak one; update() leases the value to a
// callback together with a Context<T>, through which it notifies observers and emits events.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kelv {

class App;
class AsyncApp;
template <class T>
class Context;

using EntityId = uint64_t;

template <class T>
struct EntityCell {
    EntityId id = 0;
    App* app = nullptr;
    bool leased = false;
    std::optional<T> value;
};

template <class T>
class WeakEntity;

template <class T>
class Entity {
public:
    Entity() = default;
    explicit Entity(std::shared_ptr<EntityCell<T>> cell) : cell_(std::move(cell)) {}

    EntityId id() const { return cell_->id; }
    WeakEntity<T> downgrade() const;
    const T& read(const App& app) const;
    // Calls f(T&, Context<T>&) and answers its result.
    template <class F>
    decltype(auto) update(App& app, F&& f) const;
    explicit operator bool() const { return cell_ != nullptr; }
    const std::shared_ptr<EntityCell<T>>& cell() const { return cell_; }
    friend bool operator==(const Entity& a, const Entity& b) { return a.cell_ == b.cell_; }

private:
    std::shared_ptr<EntityCell<T>> cell_;
};

template <class T>
class WeakEntity {
public:
    WeakEntity() = default;
    explicit WeakEntity(std::weak_ptr<EntityCell<T>> cell, EntityId id) : cell_(std::move(cell)), id_(id) {}

    EntityId id() const { return id_; }
    std::optional<Entity<T>> upgrade() const {
        if (auto c = cell_.lock()) return Entity<T>(std::move(c));
        return std::nullopt;
    }
    bool is_alive() const { return !cell_.expired(); }
    // Runs f(T&, Context<T>&) while the entity lives; answers false (nothing ran) when it is gone.
    template <class F>
    bool update(App& app, F&& f) const {
        auto e = upgrade();
        if (!e) return false;
        e->update(app, std::forward<F>(f));
        return true;
    }
    template <class F>
    bool update(AsyncApp& app, F&& f) const;

private:
    std::weak_ptr<EntityCell<T>> cell_;
    EntityId id_ = 0;
};

template <class T>
WeakEntity<T> Entity<T>::downgrade() const {
    return WeakEntity<T>(cell_, cell_->id);
}

}  // namespace kelv
