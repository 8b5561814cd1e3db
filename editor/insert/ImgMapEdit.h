#pragma once

#include "editor/insert/URLDialog.h"

#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QActionGroup;
class QAction;
class QLineEdit;
class QScrollArea;
class QToolBar;
class TUnicodeIniFile;

enum TAreaShape : int { asRect, asCircle, asPoly };

// One area of a map. Rectangle: two corners in drawing or file order; circle: the centre and
// (radius, 0); polygon: its vertices.
struct TAreaDataObject {
    explicit TAreaDataObject(TAreaShape shape = asRect) : Shape(shape) {}
    int PtCnt() const { return int(Points.size()); }

    TAreaShape Shape;
    QList<QPoint> Points;
    QString Link, Alt, Title;
    QList<THtmlAttribute> Others; // attributes of the area tag besides shape, coords, href, alt, title
};
using TAreaList = QList<TAreaDataObject>;

struct TSelectedArea {
    TAreaShape AreaShape = asRect;
    int AreaNr = -1;
    int PointNr = -1; // handle or vertex, -1 none
    QString Hint;
};

namespace ImageMaps {

// "10 ,20, x,30" -> 10, 20, 0, 30
QList<int> ParseCoords(const QString &value);
// The attribute text of one area tag: ` shape="circle" coords="5,5,3" href="a.html" target=_top`
TAreaDataObject ReadArea(const QString &attrText);
// Every "<area" of a map element, in order.
TAreaList ReadAreas(const QString &mapElement);
// The name of a map element's start tag (name="m" or name='m').
QString MapName(const QString &mapElement);

struct TMapRange {
    int Start = -1; // "<" of "<map"
    int End = -1;   // just after "</map>"
};
// Just after the ">" of the tag starting at from, quotes respected; -1 when it is not closed.
int TagEnd(const QString &text, int from);

// The first map element of the text whose name equals name in any case.
TMapRange FindMap(const QString &text, const QString &name);

// "<map name=\"N\">\r\n", one indented line per area, "</map>".
QString AreaText(const TAreaDataObject &area);
QString MapText(const QString &name, const TAreaList &areas, int tabWidth);

// The value of usemap without its "#": ` usemap="#Nav"` -> "Nav"
QString UsemapName(const QString &attrText);
// The start tag with ` usemap="#name"` before its ">" or "/>".
QString AddUsemap(const QString &tag, const QString &name);

// The first area hit at pt, with its handle or vertex; false (AreaNr -1) when none.
bool HitTest(const TAreaList &areas, QPoint pt, TSelectedArea &sel);

// "LO=(1,2) RU=(3,4)", "M=(5,5) R=3", "(1,2),(3,4)"
QString CoordText(const TAreaDataObject &area);

// The circle a drag from press to pos draws (centre and radius).
void NewCircle(QPoint press, QPoint pos, QPoint &centre, int &radius);
// The circle after dragging handle (0 top left .. 3 bottom left) of the circle to pos.
void SizeCircle(QPoint centre, int radius, int handle, QPoint pos, QPoint &newCentre, int &newRadius);

// The program's cursors: 1 "Trash", 2 "Hair", 3 "Minus"; the arrow for a missing one.
QCursor Cursor(int number);

} // namespace ImageMaps

enum TDrawMode : int { dmCursor, dmLink, dmDelete, dmRect, dmCircle, dmPoly };
enum TEditMode : int { edNoth, edNew, edSize, edMove };

class TImageMapEditor;

class TMapPaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit TMapPaintBox(TImageMapEditor *editor, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TImageMapEditor *m_editor;
};

// Draws the areas of an image map over its picture.
class TImageMapEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TImageMapEditor(QWidget *parent = nullptr);

    void LoadFromIni(const TUnicodeIniFile &ini, const QString &section);
    void SaveToIni(TUnicodeIniFile &ini, const QString &section) const;

    // Edits areas over the picture img (relative to path); changes are given back on OK only.
    bool Execute(const QString &path, const QString &img, const QString &map, const QStringList &anchors,
                 TAreaList &areas);

    // The area's link question (the link dialog); replaceable for tests.
    std::function<bool(const QString &path, const QStringList &anchors, TAreaDataObject &area)> EditLink;

    const TAreaList &Areas() const { return m_areas; }
    TDrawMode DrawMode() const { return m_drawMode; }

    QScrollArea *sbImage = nullptr;
    TMapPaintBox *PaintBox = nullptr;
    QToolBar *tbTools = nullptr;
    QAction *ActionCursor = nullptr;
    QAction *ActionRect = nullptr;
    QAction *ActionCircle = nullptr;
    QAction *ActionPoly = nullptr;
    QAction *ActionLink = nullptr;
    QAction *ActionDelete = nullptr;
    QLineEdit *edKoord = nullptr;
    QLineEdit *edHint = nullptr;

private:
    friend class TMapPaintBox;
    void press(QPoint pos);
    void move(QPoint pos);
    void release(QPoint pos);
    void paint(QPainter &p);
    void setTool(TDrawMode mode);
    void finishPolygon();
    TAreaDataObject editedShape() const;
    void showGeometry();
    void updateCursor(QPoint pos);

    QImage m_image;
    QString m_path;
    QStringList m_anchors;
    TAreaList m_areas;
    TDrawMode m_drawMode = dmCursor;
    TEditMode m_edMode = edNoth;
    QPoint m_oldPos, m_pos, m_pressPos;
    QPoint m_corner0, m_corner1; // rectangle being edited
    QPoint m_centre;
    int m_radius = 0;
    QList<QPoint> m_poly;
    bool m_shapeVis = false;
    bool m_moved = false;
    TSelectedArea m_sel;
    QActionGroup *m_tools = nullptr;
    bool m_stored = false; // the section was read, or the window was shown
};
