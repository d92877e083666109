#pragma once

namespace tolva::translations {

// Installs the program's catalogues into the running application: English
// first, which holds the plural forms of counted texts ("1 item", "3 items"),
// then the user's language when there is a catalogue for it. Returns false
// when the English catalogue is missing. Call once, on the main thread.
bool install();

} // namespace tolva::translations
