#pragma once

#include "platform/SynHighlighter.h"

class QsciLexer;
class QObject;

namespace SynLexers {
// A new lexer of the kind, owned by `parent`.
QsciLexer *CreateLexer(TSynHighlighterKind kind, QObject *parent);
} // namespace SynLexers
