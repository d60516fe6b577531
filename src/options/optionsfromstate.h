#pragma once
// The options dialog's prompts over the program's state.

// The insertion prompt: asks for the text (InsInput, Windows-1252), puts it
// into InsText and InsPos, says where it goes and translates it to the file's
// character set. Returns false, with a message and InsText cleared, when the
// record and the text would not fit the record buffers.
[[nodiscard]] bool AskInsText();
