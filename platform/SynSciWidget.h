#pragma once

#include "platform/SynEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

// The QScintilla widget inside TSynEdit, and what the editor's source files share about it.

using SB = QsciScintillaBase;

// The QScintilla widget with our key dispatch in front of its own.
class SynSciWidget : public QsciScintilla
{
public:
    SynSciWidget(TSynEdit *owner) : QsciScintilla(owner), m_owner(owner) {}
    TSynEdit *owner() const { return m_owner; }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        bool handled = false;
        m_owner->keyPressed(e, handled);
        if (handled) {
            e->accept();
            return;
        }
        // Unbound keys with Ctrl or Alt do nothing; plain text is typed.
        if ((e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || e->text().isEmpty()
            || !e->text().at(0).isPrint()) {
            e->ignore();
            return;
        }
        QsciScintilla::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        QsciScintilla::mousePressEvent(e);
        const long pos = SendScintilla(SCI_POSITIONFROMPOINT, (unsigned long)e->position().x(),
                                       long(e->position().y()));
        emit m_owner->MouseDown(e->button(), m_owner->coordOf(pos));
    }

private:
    TSynEdit *m_owner;
};

namespace SynSci {
constexpr int kMarkerBase = 0;   // markers 0..9 are the bookmarks
constexpr int kLineNumberMargin = 0;
constexpr int kBookmarkMargin = 1;

inline int DecimalDigits(int n)
{
    int d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

// Byte offset of every UTF-16 index of a line (and of its end).
inline std::vector<int> Utf8Offsets(const QString &text)
{
    std::vector<int> byteOf(size_t(text.size()) + 1, 0);
    int b = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        byteOf[size_t(i)] = b;
        const char16_t u = text.at(i).unicode();
        b += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isHighSurrogate(u) ? 4 : QChar::isLowSurrogate(u) ? 0 : 3;
    }
    byteOf[size_t(text.size())] = b;
    return byteOf;
}
} // namespace SynSci
