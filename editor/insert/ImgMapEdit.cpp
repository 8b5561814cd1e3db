/*
 * Reads, edits and writes the areas of HTML image maps. The ImageMaps functions turn a map's text
 * into a list of areas and back, and do the hit testing and circle geometry. TMapPaintBox hands
 * mouse events to the editor's press, move and release and has paint draw the picture. The shape
 * being worked on lives in m_corner0, m_corner1, m_centre, m_radius and m_poly; m_drawMode says
 * which of them count, m_edMode whether the shape is new, moved or sized. Release stores it in
 * m_areas, finishPolygon a new polygon, and Execute hands that list back on OK.
 */
#include "editor/insert/ImgMapEdit.h"

#include "editor/insert/ImageDlg.h"
#include "editor/insert/InsertDialogs.h"
#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/UserPrompts.h"

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace ImageMaps {
namespace {

bool isAttr(const QString &name, const char *what) { return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0; }

// End of the tag starting at from (just after its ">"), quotes respected; -1 when open.
int tagEnd(const QString &text, int from)
{
    // Holds the quote character that opened the current value and is null outside quotes, so a
    // single quote inside double quotes closes nothing. For <a t="x>y"> from 0, the ">" at 7 is
    // passed over and the one at 10 gives 11.
    QChar quote;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    // Also reached when a quote is never closed, since every later ">" then counts as part of the
    // value.
    return -1;
}

// Index of "<name" followed by a blank, from on, any case.
int findTag(const QString &text, const QString &name, int from)
{
    // The blank after the name keeps "<map" from matching a longer name such as "<mapping". A tag
    // without attributes, "<area>", does not match either.
    const QString open = QLatin1Char('<') + name;
    for (int i = text.indexOf(open, from, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(open, i + 1, Qt::CaseInsensitive)) {
        const int after = i + int(open.size());
        if (after < text.size() && text[after].isSpace())
            return i;
    }
    return -1;
}

// The text between the tag name and the closing ">" or "/>", which is the form the attribute
// parser is given: <area shape=rect /> gives "shape=rect ", with the blank before the slash still
// there.
QString attrTextOf(const QString &tag)
{
    QString s = tag;
    if (s.endsWith(QLatin1Char('>')))
        s.chop(1);
    // Starts behind the "<"; the tag name runs up to the first blank.
    int i = 1;
    while (i < s.size() && !s[i].isSpace())
        ++i;
    s = s.mid(i).trimmed();
    if (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString pointText(QPoint p) { return QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y()); }

} // namespace

int TagEnd(const QString &text, int from) { return tagEnd(text, from); }

// Numbers are told apart by their position, so an item that is no integer becomes 0 instead of
// being dropped: "10, 20,x,40" gives 10, 20, 0, 40. Blank text gives an empty list, not a single
// 0.
QList<int> ParseCoords(const QString &value)
{
    QList<int> out;
    if (value.trimmed().isEmpty())
        return out;
    for (const QString &item : value.split(QLatin1Char(','))) {
        bool ok = false;
        const int v = item.trimmed().toInt(&ok);
        out << (ok ? v : 0);
    }
    return out;
}

// Builds an area from its attributes; a shape other than circle or poly, or none, makes a
// rectangle. A circle is stored as two points, the centre and (radius, 0), a layout that AreaText,
// HitTest, CoordText, the editor and paint rely on.
TAreaDataObject ReadArea(const QString &attrText)
{
    const QList<THtmlAttribute> attrs = LinkAttributes::Parse(attrText);
    const QString shape = LinkAttributes::Value(attrs, QStringLiteral("shape")).trimmed();
    TAreaDataObject a(isAttr(shape, "circle") ? asCircle : isAttr(shape, "poly") ? asPoly : asRect);
    a.Link = LinkAttributes::Value(attrs, QStringLiteral("href"));
    a.Alt = LinkAttributes::Value(attrs, QStringLiteral("alt"));
    a.Title = LinkAttributes::Value(attrs, QStringLiteral("title"));
    const int ci = LinkAttributes::IndexOf(attrs, QStringLiteral("coords"));
    const QList<int> c = ci < 0 ? QList<int>() : ParseCoords(attrs[ci].Value);
    // Missing numbers read as 0, so short lists need no checks below: a polygon with "1,2,3" gets
    // the points (1,2) and (3,0), and a circle with "10,20" the radius 0.
    auto at = [&c](int i) { return i < c.size() ? c[i] : 0; };
    // Without coords the area keeps no points; code that indexes Points must test PtCnt first, as
    // HitTest and paint do.
    if (!c.isEmpty()) {
        if (a.Shape == asRect)
            a.Points = {QPoint(at(0), at(1)), QPoint(at(2), at(3))};
        else if (a.Shape == asCircle)
            a.Points = {QPoint(at(0), at(1)), QPoint(at(2), 0)};
        else
            for (int i = 0; i < c.size(); i += 2)
                a.Points << QPoint(at(i), at(i + 1));
    }
    QStringList known;
    for (const char *n : {"shape", "coords", "href", "alt", "title"})
        known << QString::fromLatin1(n);
    // The first attribute of each known name is dropped here because the fields above stand for
    // it. A repeated one goes to Others and so is written out again by AreaText.
    QStringList seen;
    for (const THtmlAttribute &x : attrs) {
        const QString name = x.Name.toLower();
        if (known.contains(name) && !seen.contains(name))
            seen << name;
        else if (!x.Name.contains(QLatin1Char('<'))) // the start of a tag that lost its ">"
            a.Others << x;
    }
    return a;
}

TAreaList ReadAreas(const QString &mapElement)
{
    TAreaList areas;
    // The search for areas begins behind the map's own start tag; if that tag is never closed, the
    // list stays empty.
    const int startEnd = tagEnd(mapElement, 0);
    if (startEnd < 0)
        return areas;
    // Each tag is read once: the next one is sought after its end, so an "<area" inside a
    // quoted value or inside a tag that lacks its ">" is no area of its own.
    for (int i = findTag(mapElement, QStringLiteral("area"), startEnd); i >= 0;) {
        // An area tag without its ">" takes the rest of the text as its attributes and ends the
        // loop. ReadArea then drops the pieces whose name contains "<", such as the start of
        // "</map>".
        const int end = tagEnd(mapElement, i);
        const QString tag = end < 0 ? mapElement.mid(i) : mapElement.mid(i, end - i);
        areas << ReadArea(attrTextOf(tag));
        if (end < 0)
            break;
        i = findTag(mapElement, QStringLiteral("area"), end);
    }
    return areas;
}

QString MapName(const QString &mapElement)
{
    // Cutting at the end of the start tag keeps a name attribute of an area from being taken for
    // the map's.
    const int end = tagEnd(mapElement, 0);
    const QString tag = end < 0 ? mapElement : mapElement.left(end);
    return LinkAttributes::Value(LinkAttributes::Parse(attrTextOf(tag)), QStringLiteral("name")).trimmed();
}

// Gives the half-open range from "<map" to just behind "</map>" of the first map with this name,
// in any case of letters. The name is compared with the trimmed result of MapName, so it should
// come without outer blanks and without "#". No match gives a default range.
TMapRange FindMap(const QString &text, const QString &name)
{
    for (int i = findTag(text, QStringLiteral("map"), 0); i >= 0; i = findTag(text, QStringLiteral("map"), i + 1)) {
        const int close = text.indexOf(QLatin1String("</map>"), i, Qt::CaseInsensitive);
        const int next = findTag(text, QStringLiteral("map"), i + 1);
        // Without this test an unclosed map would borrow the "</map>" of the following one and its
        // range would cover both.
        if (close < 0 || (next >= 0 && next < close)) // not closed before the next map
            continue;
        // 6 is the length of "</map>".
        const int end = close + 6;
        if (MapName(text.mid(i, end - i)).compare(name, Qt::CaseInsensitive) == 0)
            return {i, end};
    }
    return {};
}

// Writes shape and coords first, then the link and texts that are not empty, then the other
// attributes in their raw form. An area with too few points for its shape gets no shape and
// coords.
QString AreaText(const TAreaDataObject &a)
{
    QStringList parts;
    if (a.Shape == asRect && a.PtCnt() >= 2)
        parts << QLatin1String("shape=\"rect\" coords=\"") + pointText(a.Points[0]) + QLatin1Char(',')
                + pointText(a.Points[1]) + QLatin1Char('"');
    else if (a.Shape == asCircle && a.PtCnt() >= 2)
        parts << QLatin1String("shape=\"circle\" coords=\"") + pointText(a.Points[0]) + QLatin1Char(',')
                + QString::number(a.Points[1].x()) + QLatin1Char('"');
    else if (a.Shape == asPoly && a.PtCnt() >= 1) {
        // Points are joined into one flat list: (1,2) and (3,4) become "1,2,3,4", which ReadArea
        // pairs up again.
        QStringList pts;
        for (const QPoint &p : a.Points)
            pts << pointText(p);
        parts << QLatin1String("shape=\"poly\" coords=\"") + pts.join(QLatin1Char(',')) + QLatin1Char('"');
    }
    // The first character of AttributeText's result is cut off because the join at the end puts
    // the blank between the parts.
    if (!a.Link.isEmpty())
        parts << LinkAttributes::AttributeText(QStringLiteral("href"), a.Link).mid(1);
    if (!a.Alt.isEmpty())
        parts << LinkAttributes::AttributeText(QStringLiteral("alt"), a.Alt).mid(1);
    if (!a.Title.isEmpty())
        parts << LinkAttributes::AttributeText(QStringLiteral("title"), a.Title).mid(1);
    for (const THtmlAttribute &o : a.Others)
        parts << o.Raw;
    return QLatin1String("<area ") + parts.join(QLatin1Char(' ')) + QLatin1Char('>');
}

// Puts each area on its own line, indented by tabWidth blanks, with CR LF as line end. No line end
// follows "</map>", so the result can take the place of exactly the range that FindMap returns.
QString MapText(const QString &name, const TAreaList &areas, int tabWidth)
{
    QString v = name;
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    QString s = QLatin1String("<map name=\"") + v + QLatin1String("\">\r\n");
    // A negative width counts as 0.
    const QString indent(qMax(0, tabWidth), QLatin1Char(' '));
    for (const TAreaDataObject &a : areas)
        s += indent + AreaText(a) + QLatin1String("\r\n");
    return s + QLatin1String("</map>");
}

QString UsemapName(const QString &attrText)
{
    // One leading "#" is removed, so "#nav" becomes "nav", the form that FindMap compares.
    QString v = LinkAttributes::Value(LinkAttributes::Parse(attrText), QStringLiteral("usemap")).trimmed();
    if (v.startsWith(QLatin1Char('#')))
        v.remove(0, 1);
    return v;
}

// Puts the attribute behind the last one and before a closing slash: <img src="a" /> becomes <img
// src="a" usemap="#m" />. An existing usemap is not looked for, so the caller has to make sure
// there is none.
QString AddUsemap(const QString &tag, const QString &name)
{
    QString v = name;
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    const QString attr = QLatin1String(" usemap=\"#") + v + QLatin1Char('"');
    int end = tagEnd(tag, 0);
    // A tag that is still open has no ">" to stay in front of, so the attribute goes at the end.
    if (end < 0)
        return tag + attr;
    int at = end - 1; // the ">"
    if (at > 0 && tag[at - 1] == QLatin1Char('/'))
        --at;
    // Stepping back over the blanks keeps them between the new attribute and the "/" or ">".
    while (at > 0 && tag[at - 1].isSpace())
        --at;
    QString out = tag;
    out.insert(at, attr);
    return out;
}

// Finds the area under a point; where areas overlap, the earliest in the list wins. PointNr is the
// grabbed handle or polygon vertex, or -1 when the point lies elsewhere in the area.
bool HitTest(const TAreaList &areas, QPoint pt, TSelectedArea &sel)
{
    // Cleared first, so a miss leaves no selection from an earlier call behind.
    sel = TSelectedArea();
    const int x = pt.x(), y = pt.y();
    for (int i = 0; i < areas.size(); ++i) {
        const TAreaDataObject &a = areas[i];
        int handle = -1;
        bool hit = false;
        if (a.Shape == asRect && a.PtCnt() >= 2) {
            // The two corners may be stored in any order, so the sides are sorted before the test.
            const int l = qMin(a.Points[0].x(), a.Points[1].x()), r = qMax(a.Points[0].x(), a.Points[1].x());
            const int t = qMin(a.Points[0].y(), a.Points[1].y()), b = qMax(a.Points[0].y(), a.Points[1].y());
            hit = l <= x && x <= r && t <= y && y <= b;
            if (hit) {
                auto near = [x, y](int cx, int cy) { return std::abs(x - cx) <= 4 && std::abs(y - cy) <= 4; };
                // Handles are numbered clockwise from the top left: 0 top left, 1 top right, 2
                // bottom right, 3 bottom left. SizeCircle, move and the choice of cursors depend
                // on this order.
                handle = near(l, t) ? 0 : near(r, t) ? 1 : near(r, b) ? 2 : near(l, b) ? 3 : -1;
            }
        } else if (a.Shape == asCircle && a.PtCnt() >= 2) {
            const QPoint c = a.Points[0];
            const int r = a.Points[1].x();
            const double dx = x - c.x(), dy = y - c.y();
            hit = std::sqrt(dx * dx + dy * dy) <= r;
            if (hit) {
                // A circle's handles lie on its diagonals at 0.7 of the radius, just inside the
                // outline at about 0.707, so they can be hit although the point must be within the
                // circle. With centre (200,200) and radius 100, handle 0 is at (130,130).
                const double o = 0.7 * r;
                const double hx[] = {c.x() - o, c.x() + o, c.x() + o, c.x() - o};
                const double hy[] = {c.y() - o, c.y() - o, c.y() + o, c.y() + o};
                for (int h = 0; h < 4 && handle < 0; ++h)
                    if (std::abs(x - hx[h]) < 5 && std::abs(y - hy[h]) < 5)
                        handle = h;
            }
        } else if (a.Shape == asPoly && a.PtCnt() >= 1) {
            // With whole numbers, less than 5 is the same reach of 4 pixels that a rectangle's
            // corners have. The lowest vertex number wins where vertices lie close together.
            for (int v = 0; v < a.PtCnt() && handle < 0; ++v)
                if (std::abs(x - a.Points[v].x()) < 5 && std::abs(y - a.Points[v].y()) < 5)
                    handle = v;
            // A vertex counts also from just outside the outline (and for one or two points).
            hit = handle >= 0 || QPolygon(a.Points).containsPoint(pt, Qt::WindingFill);
        }
        if (hit) {
            sel.AreaShape = a.Shape;
            sel.AreaNr = i;
            sel.PointNr = handle;
            sel.Hint = a.Alt + QLatin1String(": ") + a.Link;
            return true;
        }
    }
    return false;
}

// Text for the coordinate field, for example "LO=(1,2) RU=(30,40)", "M=(50,60) R=20" or, for a
// polygon, "(1,2),(3,4)". A shape without points gives an empty text.
QString CoordText(const TAreaDataObject &a)
{
    if (a.Shape == asRect && a.PtCnt() >= 2)
        return QLatin1String("LO=(") + pointText(a.Points[0]) + QLatin1String(") RU=(") + pointText(a.Points[1])
            + QLatin1Char(')');
    if (a.Shape == asCircle && a.PtCnt() >= 2)
        return QLatin1String("M=(") + pointText(a.Points[0]) + QLatin1String(") R=") + QString::number(a.Points[1].x());
    QStringList pts;
    for (const QPoint &p : a.Points)
        pts << QLatin1Char('(') + pointText(p) + QLatin1Char(')');
    return pts.join(QLatin1Char(','));
}

// The longer side of the drag is the diameter, and the circle grows from the press point towards
// the pointer. From (10,10) to (50,20) the radius is 20 and the centre (30,30), so the circle's
// box runs from (10,10) to (50,50).
void NewCircle(QPoint press, QPoint pos, QPoint &centre, int &radius)
{
    const int dx = pos.x() - press.x(), dy = pos.y() - press.y();
    // The 0 for no movement matters in a straight drag: from (10,10) to (50,10) the centre is
    // (30,10), on the line of the drag.
    auto sign = [](int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    if (std::abs(dx) >= std::abs(dy)) {
        radius = std::abs(dx) / 2;
        centre = QPoint((press.x() + pos.x()) / 2, press.y() + sign(dy) * radius);
    } else {
        radius = std::abs(dy) / 2;
        centre = QPoint(press.x() + sign(dx) * radius, (press.y() + pos.y()) / 2);
    }
}

// Works on the square around the circle: the corner opposite the handle is fixed and the pointer
// sets the new side length. Centre and radius come in by value, so a caller may pass the same
// variables as input and result.
void SizeCircle(QPoint centre, int radius, int handle, QPoint pos, QPoint &newCentre, int &newRadius)
{
    // The direction from the centre to the handle, numbered as in HitTest: 1 and 2 are on the
    // right, 2 and 3 at the bottom.
    const int dirX = (handle == 1 || handle == 2) ? 1 : -1;
    const int dirY = (handle == 2 || handle == 3) ? 1 : -1;
    // The bounding-box corner opposite the handle stays.
    const QPoint fixed(centre.x() - dirX * radius, centre.y() - dirY * radius);
    const int ex = (pos.x() - fixed.x()) * dirX, ey = (pos.y() - fixed.y()) * dirY;
    const int v = std::abs(ex) >= std::abs(ey) ? ex : ey;
    // The handle is 1.7 radii away from the fixed corner on each axis while the side is 2 radii,
    // and 2 / 1.7 is about 1.18. With centre (100,100), radius 50 and handle 2 at (135,135), v is
    // 85 and d is 100, so grabbing the handle does not change the circle.
    const int d = int(std::lround(v * 1.18));
    // When the pointer has passed the fixed corner, d is negative and the square lies on the other
    // side: fixed (50,50) and d -24 give left and top 26.
    const int left = qMin(fixed.x(), fixed.x() + dirX * d), top = qMin(fixed.y(), fixed.y() + dirY * d);
    const int side = std::abs(d);
    newCentre = QPoint(left + side / 2, top + side / 2);
    newRadius = side / 2;
}

QCursor Cursor(int number)
{
    // Names and hot spots are parallel arrays, indexed by number - 1. A number outside 1 to 3 or a
    // picture that does not load gives the arrow.
    static const char *const names[] = {"Trash", "Hair", "Minus"};
    static const QPoint hotSpots[] = {QPoint(3, 3), QPoint(15, 15), QPoint(3, 3)};
    if (number < 1 || number > 3)
        return QCursor(Qt::ArrowCursor);
    const QPixmap pm(QStringLiteral(":/cursors/%1").arg(QLatin1String(names[number - 1])));
    if (pm.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(pm, hotSpots[number - 1].x(), hotSpots[number - 1].y());
}

} // namespace ImageMaps

namespace {
// The drawing rectangle with its outline on both corners, whatever their order.
QRect outlineRect(QPoint a, QPoint b)
{
    // The size is the plain difference of the corners, because drawRect with a pen 1 wide covers
    // one pixel more: (10,10) and (30,20) give a width of 20, and the outline touches x = 30.
    const int l = qMin(a.x(), b.x()), t = qMin(a.y(), b.y());
    return QRect(l, t, qMax(a.x(), b.x()) - l, qMax(a.y(), b.y()) - t);
}
} // namespace

TMapPaintBox::TMapPaintBox(TImageMapEditor *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("PaintBox"));
    // Without tracking, moves would arrive only with a button down, and the cursor, position and
    // hint could not follow an idle pointer.
    setMouseTracking(true);
}

void TMapPaintBox::paintEvent(QPaintEvent *)
{
    // The shapes are drawn with raster operations that combine pen and brush with the pixels
    // beneath. An image in memory gives them pixels to work on and a paint engine that supports
    // them.
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(palette().color(QPalette::Window));
    {
        // The inner block ends this painter before the finished canvas is drawn on the widget.
        QPainter p(&canvas);
        m_editor->paint(p);
    }
    QPainter(this).drawImage(0, 0, canvas);
}

void TMapPaintBox::mousePressEvent(QMouseEvent *event)
{
    // The picture is drawn unscaled at (0,0), so widget positions are picture coordinates and need
    // no conversion.
    if (event->button() == Qt::LeftButton)
        m_editor->press(event->position().toPoint());
}

void TMapPaintBox::mouseMoveEvent(QMouseEvent *event) { m_editor->move(event->position().toPoint()); }

void TMapPaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_editor->release(event->position().toPoint());
}

TImageMapEditor::TImageMapEditor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImageMapEditor"));
    setWindowTitle(QStringLiteral("Image-Map-Editor"));
    resize(560, 460);
    sbImage = new QScrollArea(this);
    sbImage->setObjectName(QStringLiteral("sbImage"));
    PaintBox = new TMapPaintBox(this, sbImage);
    sbImage->setWidget(PaintBox);
    // The paint box keeps the size Execute gives it, and the scroll area adds scroll bars for a
    // larger picture.
    sbImage->setWidgetResizable(false);

    tbTools = new QToolBar(QStringLiteral("Tools"), this);
    tbTools->setObjectName(QStringLiteral("tbTools"));
    m_tools = new QActionGroup(this);
    m_tools->setExclusive(true);
    struct TTool { QAction **action; const char *name, *caption, *hint, *icon; TDrawMode mode; };
    // The rows must stay in the order that setTool lists the modes in, because it finds an action
    // by its position in the group.
    const TTool tools[] = {
        {&ActionCursor, "ActionCursor", "&Select", "Select range", "edit-select", dmCursor},
        {&ActionRect, "ActionRect", "&Rectangle", "Rectangular area", "draw-rectangle", dmRect},
        {&ActionCircle, "ActionCircle", "&Circle", "Round area", "draw-circle", dmCircle},
        {&ActionPoly, "ActionPoly", "&Polygon", "Polygonal area", "draw-polygon", dmPoly},
        {&ActionLink, "ActionLink", "&Link", "Link of area", "insert-link", dmLink},
        {&ActionDelete, "ActionDelete", "&Delete", "Delete area", "edit-delete", dmDelete},
    };
    for (const TTool &t : tools) {
        auto *a = new QAction(QString::fromUtf8(t.caption), this);
        a->setObjectName(QString::fromLatin1(t.name));
        a->setToolTip(QString::fromUtf8(t.hint));
        a->setIcon(QIcon::fromTheme(QString::fromLatin1(t.icon)));
        a->setCheckable(true);
        a->setProperty("category", QStringLiteral("Areas"));
        m_tools->addAction(a);
        tbTools->addAction(a);
        *t.action = a;
        const TDrawMode mode = t.mode;
        // The signal triggered is not sent by setChecked, so code can check an action without
        // calling setTool again. The mode is captured by value because the table is gone when the
        // lambda runs.
        connect(a, &QAction::triggered, this, [this, mode] { setTool(mode); });
    }
    ActionCursor->setChecked(true);

    edKoord = new QLineEdit(this);
    edKoord->setObjectName(QStringLiteral("edKoord"));
    edKoord->setReadOnly(true);
    // A rectangle's corners on a large picture fit whole; a longer polygon shows in the tip.
    edKoord->setMinimumWidth(edKoord->fontMetrics().horizontalAdvance(QStringLiteral("LO=(0000,0000) RU=(0000,0000)"))
                             + 16);
    connect(edKoord, &QLineEdit::textChanged, edKoord, &QWidget::setToolTip);
    edHint = new QLineEdit(this);
    edHint->setObjectName(QStringLiteral("edHint"));
    edHint->setReadOnly(true);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(tbTools);
    bottom->addWidget(edKoord, 1);
    bottom->addWidget(edHint, 1);
    bottom->addWidget(box);
    auto *main = new QVBoxLayout(this);
    main->addWidget(sbImage, 1);
    main->addLayout(bottom);

    // The default link editor, which press calls for an area clicked with the link tool. It hands
    // the area's link and texts to the URL dialog.
    EditLink = [](const QString &path, const QStringList &anchors, TAreaDataObject &area) {
        InsertDialogs::PrepareUrlDialog();
        return InsertDialogs::UrlDialog()->AreaRef(_("Link for selected region"), path, anchors, area.Link, area.Alt,
                                                   area.Title);
    };
    // Comes after the controls are built and before the tool bar is measured, so captions changed
    // here count in its minimum width.
    GnuGetText::TranslateComponent(this);
    // Every tool in sight: the row's fields give way, the tool bar does not (it would hide
    // tools behind its extension button).
    tbTools->setMinimumWidth(tbTools->sizeHint().width());
}

// A missing section changes nothing and leaves m_stored as it is; a missing key keeps the current
// value. State 2 maximizes the window, other values leave its state alone.
void TImageMapEditor::LoadFromIni(const TUnicodeIniFile &ini, const QString &section)
{
    if (!ini.SectionExists(section))
        return;
    m_stored = true;
    const QRect g = geometry();
    const int left = ini.ReadInteger(section, QStringLiteral("Left"), g.x());
    const int top = ini.ReadInteger(section, QStringLiteral("Top"), g.y());
    const int width = ini.ReadInteger(section, QStringLiteral("Width"), g.width());
    const int height = ini.ReadInteger(section, QStringLiteral("Height"), g.height());
    setGeometry(left, top, qMax(200, width), qMax(150, height));
    if (ini.ReadInteger(section, QStringLiteral("State"), 0) == 2)
        setWindowState(Qt::WindowMaximized);
}

void TImageMapEditor::SaveToIni(TUnicodeIniFile &ini, const QString &section) const
{
    // Writes nothing unless a section was loaded or the editor has been shown, so an unused dialog
    // leaves the ini file untouched.
    if (!m_stored)
        return;
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    // Position and size are written for a normal window only; a maximized one would otherwise
    // replace the stored normal size with that of the screen.
    if (state == 0) {
        const QRect g = geometry();
        ini.WriteInteger(section, QStringLiteral("Left"), g.x());
        ini.WriteInteger(section, QStringLiteral("Top"), g.y());
        ini.WriteInteger(section, QStringLiteral("Width"), g.width());
        ini.WriteInteger(section, QStringLiteral("Height"), g.height());
    }
    ini.WriteInteger(section, QStringLiteral("State"), state);
}

// Edits the areas of one picture in a modal dialog. The result is true on OK; on Cancel, a missing
// file or an unreadable picture it is false and areas stays unchanged.
bool TImageMapEditor::Execute(const QString &path, const QString &img, const QString &map, const QStringList &anchors,
                              TAreaList &areas)
{
    // The current folder belongs to the whole process, so it is restored at the single exit below,
    // whatever the outcome.
    const QString saved = QDir::currentPath();
    if (!path.isEmpty())
        QDir::setCurrent(path);
    m_anchors = anchors;
    m_path = path;
    const QString file = QDir::isAbsolutePath(img) || path.isEmpty() ? img : QDir(path).absoluteFilePath(img);
    bool ok = false;
    if (img.isEmpty() || !QFileInfo(file).isFile()) {
        Prompts().ShowError(TMsgText::Plain(TryFormat(_("File: \"%s\"\r\nnot found!"), {img})));
    } else {
        const QString error = ImageFiles::ReadPicture(file, m_image);
        if (!error.isEmpty()) {
            Prompts().ShowError(TMsgText::Plain(error + QLatin1Char('\r') + img));
        } else {
            setWindowTitle(_("Image-Map-Editor - Map: ") + map);
            // Work is done on a copy. The resets that follow are needed because the same dialog
            // object can be run again and would otherwise start with the last tool and shape.
            m_areas = areas;
            m_sel = TSelectedArea();
            m_edMode = edNoth;
            m_drawMode = dmCursor;
            m_poly.clear();
            m_shapeVis = false;
            ActionCursor->setChecked(true);
            // Coordinates may equal the picture's width or height; the extra pixel keeps an
            // outline there visible. A picture 100 wide gives a box with columns 0 to 100.
            PaintBox->resize(m_image.width() + 1, m_image.height() + 1);
            PaintBox->setCursor(Qt::ArrowCursor);
            edKoord->clear();
            edHint->clear();
            m_stored = true;
            ok = exec() == QDialog::Accepted;
            if (ok) {
                // Areas without an alternative text are named by their place in the list, counted
                // from 1: the third becomes "Bereich 3". Areas that have one are not renamed.
                for (int i = 0; i < m_areas.size(); ++i)
                    if (m_areas[i].Alt.isEmpty())
                        m_areas[i].Alt = _("Bereich ") + QString::number(i + 1);
                areas = m_areas;
            }
        }
    }
    QDir::setCurrent(saved);
    return ok;
}

void TImageMapEditor::setTool(TDrawMode mode)
{
    // Must run before m_drawMode changes, since finishPolygon tests the old mode to see whether a
    // polygon was being drawn.
    if (mode == dmCursor)
        finishPolygon();
    if (mode == dmPoly)
        m_poly.clear();
    m_drawMode = mode;
    m_edMode = edNoth;
    m_shapeVis = false;
    // Position in this list and in the array below must match. Checking the action keeps the tool
    // bar right when the mode is set by code and not by a click.
    const QList<QAction *> actions = m_tools->actions();
    const TDrawMode order[] = {dmCursor, dmRect, dmCircle, dmPoly, dmLink, dmDelete};
    for (int i = 0; i < 6; ++i)
        if (order[i] == mode)
            actions[i]->setChecked(true);
    PaintBox->update();
}

// A new polygon has no last point of its own, so choosing the select tool ends it and adds it to
// the list. A selected area also sets m_drawMode to dmPoly while it is edited; its number in m_sel
// keeps it from being added a second time.
void TImageMapEditor::finishPolygon()
{
    // A polygon without a point is no area.
    if (m_drawMode == dmPoly && m_sel.AreaNr < 0 && !m_poly.isEmpty()) {
        TAreaDataObject a(asPoly);
        a.Points = m_poly;
        m_areas << a;
    }
    m_poly.clear();
    m_sel = TSelectedArea();
}

// Packs the shape at work into an area with the same point layout as ReadArea, a circle as centre
// and (radius, 0). It has no link or texts, so for an existing area only its points may be taken
// over.
TAreaDataObject TImageMapEditor::editedShape() const
{
    TAreaDataObject a(m_drawMode == dmCircle ? asCircle : m_drawMode == dmPoly ? asPoly : asRect);
    if (a.Shape == asRect)
        a.Points = {m_corner0, m_corner1};
    else if (a.Shape == asCircle)
        a.Points = {m_centre, QPoint(m_radius, 0)};
    else
        a.Points = m_poly;
    return a;
}

void TImageMapEditor::showGeometry() { edKoord->setText(ImageMaps::CoordText(editedShape())); }

// Starts what the current tool does: delete and link act at once, the drawing tools begin a new
// shape, and the select tool loads the area that was hit into the working members for move and
// release.
void TImageMapEditor::press(QPoint pos)
{
    m_pos = pos;
    m_pressPos = pos;
    m_moved = false;
    switch (m_drawMode) {
    case dmDelete: {
        // A local selection, so that asking about a deletion does not touch m_sel.
        TSelectedArea sel;
        if (ImageMaps::HitTest(m_areas, pos, sel)) {
            TAreaDataObject &a = m_areas[sel.AreaNr];
            // On a polygon's vertex only that point is offered for deletion, and declining does
            // not go on to ask about the region. Anywhere else the whole region is meant.
            if (a.Shape == asPoly && sel.PointNr >= 0) {
                if (Prompts().Confirm(QCursor::pos(), windowTitle(), TMsgText::Plain(_("Delete point?"))))
                    a.Points.removeAt(sel.PointNr);
            } else if (Prompts().Confirm(QCursor::pos(), windowTitle(), TMsgText::Plain(_("Delete region?")))) {
                m_areas.removeAt(sel.AreaNr);
            }
        }
        PaintBox->update();
        break;
    }
    case dmLink: {
        TSelectedArea sel;
        if (ImageMaps::HitTest(m_areas, pos, sel) && EditLink)
            EditLink(m_path, m_anchors, m_areas[sel.AreaNr]);
        m_sel = TSelectedArea();
        break;
    }
    case dmRect:
    case dmCircle:
    case dmPoly:
        // Each click with the polygon tool adds one point, shown at once. Rectangle and circle
        // have no size yet and stay hidden until the first move.
        m_edMode = edNew;
        m_shapeVis = false;
        if (m_drawMode == dmPoly) {
            m_poly << pos;
            m_shapeVis = true;
            showGeometry();
        } else if (m_drawMode == dmRect) {
            m_corner0 = m_corner1 = pos;
        } else {
            m_centre = pos;
            m_radius = 0;
        }
        PaintBox->update();
        break;
    case dmCursor:
        // A hit on a rectangle or circle guarantees two points, as HitTest skips those with fewer,
        // so they can be indexed here without a check.
        if (ImageMaps::HitTest(m_areas, pos, m_sel)) {
            const TAreaDataObject &a = m_areas[m_sel.AreaNr];
            if (a.Shape == asPoly) {
                m_poly = a.Points;
                // The draw mode is switched to the area's shape for the time of the edit, so that
                // move, editedShape and paint handle it like a new one. Release switches back to
                // the select tool.
                m_drawMode = dmPoly;
            } else if (a.Shape == asCircle) {
                m_centre = a.Points[0];
                m_radius = a.Points[1].x();
                m_drawMode = dmCircle;
            } else {
                m_corner0 = a.Points[0];
                m_corner1 = a.Points[1];
                m_drawMode = dmRect;
            }
            if (m_sel.PointNr < 0) {
                m_edMode = edMove;
                PaintBox->setCursor(Qt::ClosedHandCursor);
            } else {
                m_edMode = edSize;
                // Even handles are top left and bottom right, odd ones the other diagonal.
                PaintBox->setCursor(m_sel.PointNr % 2 == 0 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
            }
            m_shapeVis = true;
            PaintBox->update();
        }
        break;
    }
    // The starting point for the first step of a move.
    m_oldPos = m_pos;
}

void TImageMapEditor::updateCursor(QPoint pos)
{
    TSelectedArea sel;
    const bool hit = ImageMaps::HitTest(m_areas, pos, sel);
    QCursor cursor(Qt::ArrowCursor);
    // The drawing tools keep the cross cursor whether or not an area lies beneath; the others
    // change the cursor only over an area. Over a polygon's vertex the delete tool shows cursor 3,
    // as a click there removes a point and not the region.
    if (m_drawMode == dmRect || m_drawMode == dmCircle || m_drawMode == dmPoly)
        cursor = ImageMaps::Cursor(2);
    else if (hit && m_drawMode == dmDelete)
        cursor = ImageMaps::Cursor(sel.AreaShape == asPoly && sel.PointNr >= 0 ? 3 : 1);
    else if (hit && m_drawMode == dmLink)
        cursor = QCursor(Qt::WhatsThisCursor);
    else if (hit && m_drawMode == dmCursor) {
        if (sel.AreaShape == asPoly && sel.PointNr >= 0)
            cursor = QCursor(Qt::SizeAllCursor);
        else if (sel.PointNr >= 0)
            cursor = QCursor(sel.PointNr % 2 == 0 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else
            cursor = QCursor(Qt::OpenHandCursor);
    }
    PaintBox->setCursor(cursor);
    edKoord->setText(QStringLiteral("x=%1 y=%2").arg(pos.x()).arg(pos.y()));
    edHint->setText(hit ? sel.Hint : QString());
}

void TImageMapEditor::move(QPoint pos)
{
    m_pos = pos;
    // Stays set once the pointer has left the press point, even if it comes back.
    if (pos != m_pressPos)
        m_moved = true;
    const int w = PaintBox->width(), h = PaintBox->height();
    switch (m_edMode) {
    case edNoth:
        updateCursor(pos);
        return;
    case edMove: {
        // Moves go in steps from the previous position, not from the press point, so m_oldPos has
        // to be brought up to date after each step.
        int dx = pos.x() - m_oldPos.x(), dy = pos.y() - m_oldPos.y();
        if (m_drawMode == dmPoly) {
            for (QPoint &p : m_poly)
                p += QPoint(dx, dy);
        } else {
            QRect r = m_drawMode == dmCircle
                ? QRect(m_centre.x() - m_radius, m_centre.y() - m_radius, 2 * m_radius, 2 * m_radius)
                : outlineRect(m_corner0, m_corner1);
            const int left = m_drawMode == dmCircle ? r.left() : r.left(), right = r.left() + r.width();
            const int top = r.top(), bottom = r.top() + r.height();
            // Each axis is checked on its own, so a shape stopped at one edge can still slide
            // along it. With a box 101 wide and a right edge at 95, a step of 5 is taken and a
            // step of 6 is not.
            if (left + dx < 0 || right + dx >= w)
                dx = 0;
            if (top + dy < 0 || bottom + dy >= h)
                dy = 0;
            // All three are shifted without asking for the shape, because editedShape and paint
            // read only those that belong to the current mode.
            m_centre += QPoint(dx, dy);
            m_corner0 += QPoint(dx, dy);
            m_corner1 += QPoint(dx, dy);
        }
        m_oldPos = m_pos;
        break;
    }
    case edSize:
        if (m_drawMode == dmPoly) {
            if (m_sel.PointNr >= 0 && m_sel.PointNr < m_poly.size())
                m_poly[m_sel.PointNr] = pos;
        } else if (m_drawMode == dmRect) {
            int l = qMin(m_corner0.x(), m_corner1.x()), r = qMax(m_corner0.x(), m_corner1.x());
            int t = qMin(m_corner0.y(), m_corner1.y()), b = qMax(m_corner0.y(), m_corner1.y());
            // The grabbed corner follows the pointer and the opposite one stays. For (10,10) and
            // (50,40) with corner 1 dragged to (60,5), the result is (10,5) and (60,40).
            switch (m_sel.PointNr) {
            case 0: l = pos.x(); t = pos.y(); break;
            case 1: r = pos.x(); t = pos.y(); break;
            case 2: r = pos.x(); b = pos.y(); break;
            default: l = pos.x(); b = pos.y(); break;
            }
            m_corner0 = QPoint(l, t);
            m_corner1 = QPoint(r, b);
        } else {
            ImageMaps::SizeCircle(m_centre, m_radius, m_sel.PointNr, pos, m_centre, m_radius);
        }
        break;
    case edNew:
        if (m_drawMode == dmRect) {
            m_corner1 = pos;
            m_shapeVis = true;
        } else if (m_drawMode == dmCircle) {
            ImageMaps::NewCircle(m_pressPos, pos, m_centre, m_radius);
            m_shapeVis = true;
        } else {
            // A new polygon changes only with a click, so there is nothing to show or redraw.
            return;
        }
        break;
    }
    showGeometry();
    PaintBox->update();
}

// Ends the drag: a new rectangle or circle joins the list, and an edited area gets its new points.
void TImageMapEditor::release(QPoint pos)
{
    if (m_edMode == edNoth)
        return;
    if (m_edMode == edNew) {
        // The mode stays edNew between clicks, so the polygon remains visible and open for further
        // points.
        if (m_drawMode == dmPoly)
            return;
        // The button may come up at a place no move event reported, so the last position is
        // applied first.
        if (pos != m_pressPos)
            move(pos);
        const TAreaDataObject a = editedShape();
        // A click without a drag draws nothing.
        const bool empty = a.Shape == asRect ? (m_corner0.x() == m_corner1.x() || m_corner0.y() == m_corner1.y())
                                             : m_radius <= 0;
        if (m_moved && !empty)
            m_areas << a;
    } else {
        if (pos != m_oldPos)
            move(pos);
        if (m_sel.AreaNr >= 0 && m_sel.AreaNr < m_areas.size()) {
            TAreaDataObject &a = m_areas[m_sel.AreaNr];
            const TAreaDataObject edited = editedShape();
            // Only the points are replaced; the area's link, texts and other attributes stay as
            // they were.
            a.Points = edited.Points;
        }
        // Undoes the switch made in press, so the next click selects again instead of drawing a
        // new shape.
        m_drawMode = dmCursor;
        ActionCursor->setChecked(true);
        m_sel = TSelectedArea();
        m_poly.clear();
    }
    m_edMode = edNoth;
    m_shapeVis = false;
    PaintBox->setCursor(Qt::ArrowCursor);
    PaintBox->update();
}

void TImageMapEditor::paint(QPainter &p)
{
    p.drawImage(0, 0, m_image);
    // The tint $FCDBB0 is blue-green-red; ANDed with the picture it shows through.
    const QColor tint(0xB0, 0xDB, 0xFC);
    // ANDed with the tint, white becomes the tint itself and black stays black. The black pen
    // makes the outline black on any picture.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(tint);
    const bool editing = m_edMode == edMove || m_edMode == edSize;
    for (int i = 0; i < m_areas.size(); ++i) {
        // The area being moved or sized is left out at its old place, since its working copy is
        // drawn below.
        if (editing && i == m_sel.AreaNr)
            continue;
        const TAreaDataObject &a = m_areas[i];
        if (a.Shape == asRect && a.PtCnt() >= 2)
            p.drawRect(outlineRect(a.Points[0], a.Points[1]));
        else if (a.Shape == asCircle && a.PtCnt() >= 2)
            p.drawEllipse(a.Points[0], a.Points[1].x(), a.Points[1].x());
        else if (a.Shape == asPoly && a.PtCnt() == 1)
            p.drawEllipse(a.Points[0], 1, 1);
        else if (a.Shape == asPoly && a.PtCnt() == 2)
            p.drawLine(a.Points[0], a.Points[1]);
        else if (a.Shape == asPoly && a.PtCnt() > 2)
            p.drawPolygon(QPolygon(a.Points));
    }
    if (!m_shapeVis)
        return;
    // XOR with white inverts the pixels under the outline, which sets the shape at work apart from
    // the tinted areas; white turns black.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    if (m_drawMode == dmRect)
        p.drawRect(outlineRect(m_corner0, m_corner1));
    else if (m_drawMode == dmCircle)
        p.drawEllipse(m_centre, m_radius, m_radius);
    else if (m_drawMode == dmPoly && m_poly.size() == 1)
        p.drawEllipse(m_poly[0], 1, 1);
    else if (m_drawMode == dmPoly)
        p.drawPolyline(QPolygon(m_poly));
}
