#pragma once
// The text input's editing actions and their usual keys.

namespace kelv {

class App;

// Registers the editing actions of text inputs and binds their usual keys in the
// "TextInput" context. The app does this when it starts, so bindings added later win.
void bind_text_input_keys(App& app);

}  // namespace kelv
