#pragma once
// Radio buttons that share a mnemonic letter in one window. Qt passes an
// ambiguous mnemonic from one of them to the next but only moves the focus;
// as on Windows, the radio button reached is also checked (and so runs its
// click handler).

class QWidget;

namespace toolkit {

// Settles the mnemonics of every radio button that window holds now.
void installRadioMnemonics(QWidget* window);

} // namespace toolkit
