#pragma once
// What the units of the text form share: the pieces of messages and value texts, and the
// roots read so far with the references that wait for a root not read yet.
#include "host/Streaming.h"

#include <utility>
#include <vector>

namespace host::streaming {

// Raises the EReadError that says the input is a binary form (inside a resource file when
// inResource), which this reader does not read.
[[noreturn]] void RefuseBinaryForm(bool inResource);

bool IsPrintableAscii(Char c);
// A piece of source or value text fit for a message: one line, printable, short.
String Shorten(const String& s);
// 'text' with quotes doubled; control and non-ASCII characters as #code between the pieces.
String QuoteString(const String& s);
// A floating-point value as the writer writes it: the shortest digits that read back to
// the same value, with the suffix of its type.
String FloatText(double value, TValue::TFloatType type);

// The component that path names after its first segment, from start (the component of
// the first segment) and dot (where the rest begins, npos when there is no rest).
TComponent* FindAlongPath(TComponent* start, const String& path, size_t dot);

// A reference of a component read that names a root not read yet: set Prop of Target
// (the component Holder or an object Holder holds) to Value once a root of that name is.
struct TWaitingReference {
    TComponent* Holder;
    TPersistent* Target;
    const TPropInfo* Prop;
    TValue Value;
};

// After a read that succeeded: references that the read set drop what waited for the
// same property before, the read's own waiting references are kept, and root, when it
// was read at the top level, is listed and receives the references that waited for it.
void FinishRead(TComponent* root, bool topLevel, std::vector<TWaitingReference> waiting,
                const std::vector<std::pair<const TPersistent*, const TPropInfo*>>& referencesSet);

}  // namespace host::streaming
