#include "core/batch_rename/rename_outcome.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/text/name_display.h"
#include "core/text/os_error_text.h"
#include "core/text/placeholders.h"

namespace vorna::core {

namespace {

using Texts = std::array<std::string_view, ui_language_count>;

// The batch rename's own wordings, fixed here: the catalog's texts of the
// same meaning are worded differently in some languages.
constexpr Texts unusable_name_texts = {
    "사용할 수 없는 이름입니다.", "This name cannot be used.", "この名前は使用できません。",
    "No se puede usar este nombre.", "Ce nom ne peut pas être utilisé.", "Dieser Name kann nicht verwendet werden.",
};
constexpr Texts name_in_use_texts = {
    "이미 사용 중인 이름입니다.", "This name is already in use.", "この名前はすでに使われています。",
    "Este nombre ya está en uso.", "Ce nom est déjà utilisé.", "Dieser Name wird bereits verwendet.",
};
constexpr Texts check_name_texts = {
    "이름을 확인해 주십시오.", "Check the name.", "名前を確認してください。",
    "Compruebe el nombre.", "Vérifiez le nom.", "Überprüfen Sie den Namen.",
};
constexpr Texts nested_items_texts = {
    "폴더와 그 안의 항목은 한 번에 이름을 바꿀 수 없습니다.",
    "A folder and the items inside it cannot be renamed at the same time.",
    "フォルダとその中の項目の名前を同時に変更することはできません。",
    "No se puede cambiar el nombre de una carpeta y de los elementos que contiene al mismo tiempo.",
    "Impossible de renommer en une seule fois un dossier et les éléments qu'il contient.",
    "Ein Ordner und die darin enthaltenen Objekte können nicht gleichzeitig umbenannt werden.",
};
constexpr Texts item_changed_texts = {
    "항목이 바뀌어 이름 변경을 되돌릴 수 없습니다.\n{path}",
    "The item changed, so the rename cannot be undone.\n{path}",
    "項目が変更されたため、名称変更を取り消せません。\n{path}",
    "El elemento cambió, por lo que no se puede deshacer el cambio de nombre.\n{path}",
    "L'élément a changé, donc le changement de nom ne peut pas être annulé.\n{path}",
    "Das Objekt wurde geändert, daher kann das Umbenennen nicht widerrufen werden.\n{path}",
};
constexpr Texts target_in_use_texts = {
    "이미 사용 중인 이름입니다.\n{path}", "This name is already in use.\n{path}",
    "この名前はすでに使われています。\n{path}", "Este nombre ya está en uso.\n{path}",
    "Ce nom est déjà utilisé.\n{path}", "Dieser Name wird bereits verwendet.\n{path}",
};
constexpr Texts not_restored_texts = {
    "원래 위치로 돌리지 못한 항목: {path}",
    "Item not restored to its original location: {path}",
    "項目を元の場所に戻せませんでした: {path}",
    "El elemento no se restauró a su ubicación original: {path}",
    "Élément non remis à son emplacement d'origine : {path}",
    "Objekt nicht an den ursprünglichen Ort zurückgelegt: {path}",
};

std::string_view pick(const Texts& texts, UiLanguage language) {
    const auto index = static_cast<std::size_t>(language);
    return texts[index < texts.size() ? index : 0];
}

} // namespace

std::string RenameOutcome::main_text(UiLanguage language) const {
    switch (kind) {
    case Kind::Invalid: {
        auto first = std::find_if(statuses.begin(), statuses.end(),
                                  [](RenameStatus status) { return status != RenameStatus::Usable; });
        if (first == statuses.end()) return std::string(pick(check_name_texts, language));
        return std::string(pick(*first == RenameStatus::Unusable ? unusable_name_texts : name_in_use_texts, language));
    }
    case Kind::NestedItems: return std::string(pick(nested_items_texts, language));
    case Kind::Changed: return fill_placeholders(pick(item_changed_texts, language), {{"path", name_display_form(path)}});
    case Kind::InUse: return fill_placeholders(pick(target_in_use_texts, language), {{"path", name_display_form(path)}});
    case Kind::Failed: break;
    }
    return error ? error_text(language, *error) : message;
}

std::string RenameOutcome::render(UiLanguage language) const {
    std::string text = main_text(language);
    for (const std::string& item : not_restored) {
        text += '\n';
        text += fill_placeholders(pick(not_restored_texts, language), {{"path", name_display_form(item)}});
    }
    return text;
}

} // namespace vorna::core
