// The layer view range: which layers of the head paths are shown.
#pragma once

#include <string>

namespace core {

// The radio button that is selected: all layers, one layer, a range.
enum class TRezimVrstev { Vse, Jeden, OdDo };

// Who asked for the update: the lower bound's box, the upper bound's box, or
// anybody else (the main window).
enum class TZdrojZmeny { Od, Do, Jiny };

struct TRozsahVrstev {
    int Od = 1;
    int Do = 1;
};

// A layer number typed into a bound's box: the text's integer, 1 when the
// text is no integer. A run of digits too long for an integer counts as
// very large (or very small), so it ends up on the last (or first) layer.
int CisloVrstvy(const std::string& Text);

// The bounds as the update shows them: both read from their texts, pulled
// into 1 .. Posledni; in one-layer mode Do follows Od; in range mode the
// bound being edited gives way when they cross, while any other sender
// leaves them crossed.
TRozsahVrstev UpravRozsah(const std::string& TextOd, const std::string& TextDo, int Posledni, TRezimVrstev Rezim,
                          TZdrojZmeny Zdroj);

// The tick spacing of a track bar running up to Max: every tenth, 0 with
// fewer than ten layers.
inline int CetnostZnacek(int Max) { return Max / 10; }

}  // namespace core
