// The one modal sheet of an explorer window. A kind of sheet is a plain
// struct in namespace `sheet`, in its own source pair under ui/sheets/ and
// listed once in sheet_registry.cpp. Its members are what it was opened
// with; besides them it has
//
//   static constexpr std::string_view name = "new-folder";       // for tests and logs
//   std::optional<kelv::AnyElement> card(ExplorerView&, kelv::Window&, SheetCx&) const;
//                                                               // none draws nothing
// and any of these, each with the default in brackets when left out:
//
//   std::vector<SheetFieldSpec> fields(const ExplorerView&) const;
//       the text fields, made when the sheet opens [none: the slots stay as they are]
//   std::size_t first_selection_end(const std::string& text) const;
//       how much of the first field is selected when it opens [all of it]
//   void confirm(ExplorerView&, SheetCx&) const;
//       the confirm button and Enter in a field; runs while the sheet is open
//       and may close it [the sheet stays as it is]
//   void on_close(ExplorerView&, SheetCx&) const;
//       after close_sheet took it out of the view [nothing]
//   bool on_open(ExplorerView&, SheetCx&) const;
//       before open_sheet makes it the view's sheet; false: it does not
//       open and the view stays as it was [true]
//   static constexpr bool enter_confirms = true;  // Enter confirms without a field [false]
//   static constexpr bool space_closes = true;    // [false]
//
// The view opens, confirms and closes every sheet the same way
// (ui/explorer/sheets_actions.cpp); nothing about a sheet happens while it is drawn.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/app/app.h"
#include "kelv/element/element.h"

namespace vorna::ui {

struct ExplorerView;
using SheetCx = kelv::Context<ExplorerView>;

struct SheetFieldSpec {
    std::string initial;
    std::string placeholder;
    bool masked = false;
};

// The open sheet: a record of any kind, shared by copies (a record never
// changes once opened). A caller that may close the view's sheet from one
// of these calls calls it on a copy.
class Sheet {
public:
    template <class S>
        requires requires(const S& s, ExplorerView& view, kelv::Window& window, SheetCx& cx) {
            { S::name } -> std::convertible_to<std::string_view>;
            { s.card(view, window, cx) } -> std::same_as<std::optional<kelv::AnyElement>>;
        }
    Sheet(S record) : kind_(std::make_shared<const Of<S>>(std::move(record))) {}

    std::string_view name() const { return kind_->name(); }
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const {
        return kind_->card(view, window, cx);
    }
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const { return kind_->fields(view); }
    std::size_t first_selection_end(const std::string& text) const { return kind_->first_selection_end(text); }
    void confirm(ExplorerView& view, SheetCx& cx) const { kind_->confirm(view, cx); }
    void on_close(ExplorerView& view, SheetCx& cx) const { kind_->on_close(view, cx); }
    bool on_open(ExplorerView& view, SheetCx& cx) const { return kind_->on_open(view, cx); }
    bool enter_confirms() const { return kind_->enter_confirms(); }
    bool space_closes() const { return kind_->space_closes(); }

    template <class S>
    bool is() const {
        return get_if<S>() != nullptr;
    }
    template <class S>
    const S* get_if() const {
        const auto* of = dynamic_cast<const Of<S>*>(kind_.get());
        return of != nullptr ? &of->record : nullptr;
    }
    // The record as its kind, which must be right.
    template <class S>
    const S& get() const {
        return dynamic_cast<const Of<S>&>(*kind_).record;
    }

private:
    struct Kind {
        virtual ~Kind() = default;
        virtual std::string_view name() const = 0;
        virtual std::optional<kelv::AnyElement> card(ExplorerView&, kelv::Window&, SheetCx&) const = 0;
        virtual std::vector<SheetFieldSpec> fields(const ExplorerView&) const = 0;
        virtual std::size_t first_selection_end(const std::string&) const = 0;
        virtual void confirm(ExplorerView&, SheetCx&) const = 0;
        virtual void on_close(ExplorerView&, SheetCx&) const = 0;
        virtual bool on_open(ExplorerView&, SheetCx&) const = 0;
        virtual bool enter_confirms() const = 0;
        virtual bool space_closes() const = 0;
    };

    template <class S>
    struct Of final : Kind {
        explicit Of(S r) : record(std::move(r)) {}
        S record;

        std::string_view name() const override { return S::name; }
        std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const override {
            return record.card(view, window, cx);
        }
        std::vector<SheetFieldSpec> fields(const ExplorerView& view) const override {
            if constexpr (requires { record.fields(view); }) {
                return record.fields(view);
            } else {
                return {};
            }
        }
        std::size_t first_selection_end(const std::string& text) const override {
            if constexpr (requires { record.first_selection_end(text); }) {
                return record.first_selection_end(text);
            } else {
                return text.size();
            }
        }
        void confirm(ExplorerView& view, SheetCx& cx) const override {
            if constexpr (requires { record.confirm(view, cx); }) record.confirm(view, cx);
        }
        void on_close(ExplorerView& view, SheetCx& cx) const override {
            if constexpr (requires { record.on_close(view, cx); }) record.on_close(view, cx);
        }
        bool on_open(ExplorerView& view, SheetCx& cx) const override {
            if constexpr (requires { record.on_open(view, cx); }) {
                return record.on_open(view, cx);
            } else {
                return true;
            }
        }
        bool enter_confirms() const override {
            if constexpr (requires { S::enter_confirms; }) {
                return S::enter_confirms;
            } else {
                return false;
            }
        }
        bool space_closes() const override {
            if constexpr (requires { S::space_closes; }) {
                return S::space_closes;
            } else {
                return false;
            }
        }
    };

    std::shared_ptr<const Kind> kind_;
};

} // namespace vorna::ui
