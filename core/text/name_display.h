// How the window shows a name it did not choose (a file, a folder, an
// archive member, a trash record): a control character or a character that
// steers bidirectional text would act on the drawn line instead of showing,
// so a line feed breaks a row in two and U+202E turns "invoice\u202Efdp.exe"
// into what reads as "invoiceexe.pdf". Each such character is shown as its
// escape, as the quoted forms of messages spell it:
//
//   name_display_form("a\nb")                -> a\nb   (a backslash and an n)
//   name_display_form("invoice\u202Efdp.exe") -> invoice\u{202e}fdp.exe
//   name_display_form("보고서 😀.txt")          -> 보고서 😀.txt
//
// The name on disk keeps its bytes; only what is drawn changes, and
// whatever depends on the name itself (its kind, its icon) reads the real one.
#pragma once

#include <string>
#include <string_view>

#include "core/text/ui_language.h"

namespace vorna::core {

// The name with each control character (U+0000 to U+001F, U+007F to U+009F),
// each mark, embedding, override and isolate of bidirectional text (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and the line and
// paragraph separators (U+2028, U+2029) written as an escape: tab, line
// feed and carriage return as \t, \n and \r, every other one as \u{hex} in
// lower-case hexadecimal. Bytes that are not valid UTF-8 show as U+FFFD.
// Every other character stays as it is.
std::string name_display_form(std::string_view name);

// One line of a list of failed items: the name in its display form, then
// what happened to it, joined as `language` writes it ("a.txt: …", French
// "a.txt : …").
std::string name_and_detail(UiLanguage language, std::string_view name, std::string_view detail);

// A label and its value read out as one, joined as `language` writes them
// ("Size: 1.2 MB", French "Taille : 1,2 Mo").
std::string label_and_value(UiLanguage language, std::string_view label, std::string_view value);

} // namespace vorna::core
