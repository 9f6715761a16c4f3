#pragma once

namespace kr {

class KRApplicationWindow;

// For the program's own process tests: when QUILLOMAT_TEST_TYPE is set, its text is typed, one key event
// per character, into the editor once the first file is loaded, and "typed" is printed on stdout, so a
// test can then end the process in the way it examines (a signal, SIGKILL). Nothing happens otherwise.
void typeTestTextWhenLoaded(KRApplicationWindow& window);

} // namespace kr
