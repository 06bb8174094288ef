// A value that one caller at a time may hold. A second borrow while the
// first is held is a broken invariant (a listing callback reaching back into
// the scope that called it), so it aborts rather than hand out two.
#pragma once

#include <cstdlib>

namespace vorna::core {

template <class T> class BorrowCell {
public:
    class Borrow {
    public:
        explicit Borrow(BorrowCell& cell) : cell_(&cell) {}
        Borrow(const Borrow&) = delete;
        Borrow& operator=(const Borrow&) = delete;
        ~Borrow() { cell_->borrowed_ = false; }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

    private:
        BorrowCell* cell_;
    };

    Borrow borrow() {
        if (borrowed_) std::abort();
        borrowed_ = true;
        return Borrow(*this);
    }

private:
    T value_{};
    bool borrowed_ = false;
};

} // namespace vorna::core
