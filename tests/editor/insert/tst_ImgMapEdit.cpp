/*
 * Tests the reading, writing and geometry of HTML image maps through the ImageMaps functions, then
 * the TImageMapEditor dialog that edits such maps with the mouse. The text tests feed tag text in,
 * read it into area lists and compare what is written back. The dialog tests save a picture in a
 * temporary directory, register a script with OnNextModal and then call Execute. The script runs
 * while the dialog is open, so results it leaves in local variables are compared after Execute
 * returns. The interface language is global to the process, so a test that changes it has to set
 * it back to "C".
 */
#include "editor/insert/ImgMapEdit.h"

#include "editor/insert/ImageDlg.h"
#include "foundation/GnuGetText.h"
#include "foundation/IniFileUtils.h"
#include "support/ScriptedPrompts.h"
#include "support/TransferDialogDriver.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QtTest>

using TransferDialogDriver::OnNextModal;

namespace {

// Builds an area without checking the points, so a test can also make one that is out of shape,
// such as a polygon with a single vertex. A rectangle takes two opposite corners in either order.
// A circle takes its centre and then a point whose x is the radius, so (100,150),(20,0) is a
// circle of radius 20.
TAreaDataObject area(TAreaShape shape, const QList<QPoint> &points, const QString &alt = QString(),
                     const QString &link = QString())
{
    TAreaDataObject a(shape);
    a.Points = points;
    a.Alt = alt;
    a.Link = link;
    return a;
}

// Joins the coordinate texts with blanks in list order, so one comparison covers the number of
// areas, their order, their shapes and their geometry. Alt and Link do not show up here and need
// their own checks.
QString coordsOf(const TAreaList &areas)
{
    QStringList out;
    for (const TAreaDataObject &a : areas)
        out << ImageMaps::CoordText(a);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and "_data" at the end, so
// the two names have to be changed together. The QFETCH names must match the column names as well.
class tst_ImgMapEdit : public QObject
{
    Q_OBJECT
private slots:
    void coords_data();
    void coords();
    void areaReadAndWritten_data();
    void areaReadAndWritten();
    void mapText();
    void mapRoundTrips_data();
    void mapRoundTrips();
    void findMap_data();
    void findMap();
    void addUsemap_data();
    void addUsemap();
    void hitTest_data();
    void hitTest();
    void circles();
    void dragsAddRectangleAndCircle();
    void coordinateFieldShowsItsWholeText_data();
    void coordinateFieldShowsItsWholeText();
    void polygonMoveDeleteAndLink();
    void cancelKeepsTheAreas();
    void pictureErrors_data();
    void pictureErrors();
    void cursorsComeFromTheResources();
    void windowPlaceIsStored();
    void formsSpeakTheInterfaceLanguage_data();
    void formsSpeakTheInterfaceLanguage();
};

void tst_ImgMapEdit::coords_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("blanks before a comma are skipped") << "10 ,20" << QList<int>{10, 20};
    QTest::newRow("blanks after a comma are skipped") << " 5, 6 " << QList<int>{5, 6};
    // The empty place between two commas still counts as a number. Dropping it would turn "1,,3"
    // into {1,3} and shift the coordinates that follow.
    QTest::newRow("a missing number is 0") << "1,,3" << QList<int>{1, 0, 3};
    QTest::newRow("a text that is no number is 0") << "a,2" << QList<int>{0, 2};
    // An empty value gives an empty list and not a single 0, which keeps it apart from a list with
    // a missing number.
    QTest::newRow("empty") << "" << QList<int>{};
}

void tst_ImgMapEdit::coords()
{
    QFETCH(QString, value);
    QFETCH(QList<int>, numbers);
    QCOMPARE(ImageMaps::ParseCoords(value), numbers);
}

void tst_ImgMapEdit::areaReadAndWritten_data()
{
    QTest::addColumn<QString>("attr");
    QTest::addColumn<QString>("written");
    QTest::newRow("rectangle with its texts")
        << " shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" alt=\"A\" title=\"T\""
        << "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" alt=\"A\" title=\"T\">";
    // The corners are not sorted on reading or writing. Sorting (30,40),(1,2) would change the
    // user's file even if the area was never touched.
    QTest::newRow("corners stay in file order") << " coords=\"30,40,1,2\"" << "<area shape=\"rect\" coords=\"30,40,1,2\">";
    QTest::newRow("a circle in capitals and single quotes")
        << " SHAPE='Circle' coords='5, 6 ,7'" << "<area shape=\"circle\" coords=\"5,6,7\">";
    // An odd count is filled up with 0: the numbers 1 to 5 become (1,2),(3,4),(5,0), and the added
    // 0 is written out too.
    QTest::newRow("five numbers of a polygon are three vertices")
        << " shape=\"poly\" coords=\"1,2,3,4,5\"" << "<area shape=\"poly\" coords=\"1,2,3,4,5,0\">";
    // The attributes the area does not handle itself, here target and id, move behind the known
    // ones but keep their own spelling, so id=x1 stays without quotes.
    QTest::newRow("other attributes come back as they stood")
        << " target=\"_top\" shape=\"rect\" coords=\"0,0,9,9\" id=x1 href=\"b.html\""
        << "<area shape=\"rect\" coords=\"0,0,9,9\" href=\"b.html\" target=\"_top\" id=x1>";
    // Without coords the shape is left out too, although an area with coords and no shape is
    // written as "rect".
    QTest::newRow("no coords: no geometry") << " href=\"a\"" << "<area href=\"a\">";
    // The entity has to survive the round trip. A bare quote in the written alt would end the
    // value early.
    QTest::newRow("a quote in a text") << " coords=\"1,1,2,2\" alt=\"a &quot;b&quot;\""
                                       << "<area shape=\"rect\" coords=\"1,1,2,2\" alt=\"a &quot;b&quot;\">";
    QTest::newRow("an unknown shape is a rectangle") << " shape=\"default\" coords=\"1,2,3,4\""
                                                     << "<area shape=\"rect\" coords=\"1,2,3,4\">";
}

void tst_ImgMapEdit::areaReadAndWritten()
{
    QFETCH(QString, attr);
    QFETCH(QString, written);
    QCOMPARE(ImageMaps::AreaText(ImageMaps::ReadArea(attr)), written);
}

void tst_ImgMapEdit::mapText()
{
    // Mixes tag case, line ends and a closing slash, and has a > inside a quoted value, which must
    // not end the tag.
    const QString element = QStringLiteral("<map name=\"m\" id=\"x\">\r\n\t<area shape=\"circle\" coords=\"5,5,3\" "
                                           "href=\"a.html\"/>\r\n<AREA coords=\"1,2,3,4\" alt=\"x>y\">\n</map>");
    QCOMPARE(ImageMaps::MapName(element), QStringLiteral("m"));
    const TAreaList areas = ImageMaps::ReadAreas(element);
    QCOMPARE(areas.size(), 2);
    QCOMPARE(areas[1].Alt, QStringLiteral("x>y"));
    // The map is written anew from the name and the areas: the map's own id and the slash in "/>"
    // are gone, line ends are CR LF, and the last argument sets the number of blanks before an
    // area.
    QCOMPARE(ImageMaps::MapText(QStringLiteral("m"), areas, 4),
             QStringLiteral("<map name=\"m\">\r\n    <area shape=\"circle\" coords=\"5,5,3\" href=\"a.html\">\r\n"
                            "    <area shape=\"rect\" coords=\"1,2,3,4\" alt=\"x>y\">\r\n</map>"));
    QCOMPARE(ImageMaps::MapText(QStringLiteral("e"), {}, 2), QStringLiteral("<map name=\"e\">\r\n</map>"));
    // a polygon that lost all but one vertex
    QCOMPARE(ImageMaps::AreaText(area(asPoly, {QPoint(7, 8)})), QStringLiteral("<area shape=\"poly\" coords=\"7,8\">"));
}

void tst_ImgMapEdit::mapRoundTrips_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("coords"); // of the areas read
    QTest::newRow("an area starting inside another area's tag")
        << "<map name=\"m\"><area coords=\"1,2,3,4\" <area shape=\"circle\" coords=\"5,5,5\"></map>"
        << "M=(1,2) R=3"; // one tag: its first coords, and the shape it names
    QTest::newRow("area tags nested three deep")
        << "<map name=\"m\"><area coords=\"1,1,2,2\" <area coords=\"3,3,4,4\" <area coords=\"5,5,6,6\">></map>"
        << "LO=(1,1) RU=(2,2)";
    QTest::newRow("an area tag inside a quoted value")
        << "<map name=\"m\"><area alt=\"<area coords=9,9,9,9>\" coords=\"1,2,3,4\"></map>" << "LO=(1,2) RU=(3,4)";
    // The open alt value runs on to the next quote, the one after the second "coords=". The second
    // tag therefore belongs to the first one's text, and a single area comes out.
    QTest::newRow("a quote that never closes")
        << "<map name=\"m\"><area coords=\"1,2,3,4\" alt=\"x><area coords=\"5,6,7,8\"></map>" << "LO=(1,2) RU=(3,4)";
    QTest::newRow("an area without its end after a whole one")
        << "<map name=\"m\"><area coords=\"1,1,2,2\"><area shape=poly coords=\"3,3,4,4</map>"
        << "LO=(1,1) RU=(2,2) (3,3),(4,0)"; // "4</map" is no number
    QTest::newRow("separate areas stay apart")
        << "<map name=\"m\">\r\n<area coords=\"1,1,2,2\"><AREA shape=\"poly\" coords=\"1,2,3,4,5,6\">\r\n</map>"
        << "LO=(1,1) RU=(2,2) (1,2),(3,4),(5,6)";
}

// Broken markup may lose something on the first reading, but after that it must be stable: the
// written text reads back to the same coordinates, and writing those areas again gives the same
// text.
void tst_ImgMapEdit::mapRoundTrips()
{
    QFETCH(QString, element);
    QFETCH(QString, coords);
    const TAreaList first = ImageMaps::ReadAreas(element);
    QCOMPARE(coordsOf(first), coords);
    const QString written = ImageMaps::MapText(QStringLiteral("m"), first, 2);
    const TAreaList again = ImageMaps::ReadAreas(written);
    QCOMPARE(coordsOf(again), coords);
    QCOMPARE(ImageMaps::MapText(QStringLiteral("m"), again, 2), written);
    // Two blanks match the indent passed to MapText. An area tag left over inside another one's
    // text would not follow a line break and so is not counted.
    QCOMPARE(written.count(QStringLiteral("\r\n  <area ")), first.size()); // one line per area
}

void tst_ImgMapEdit::findMap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    const QString two = QStringLiteral("<p><map name=\"a\"><area></map>\n<MAP NAME='Nav'>\n<area coords=\"1\"></MAP>");
    QTest::newRow("the second map, name in another case and quotes") << two << "nav"
                                                                      << "<MAP NAME='Nav'>\n<area coords=\"1\"></MAP>";
    QTest::newRow("the first map") << two << "A" << "<map name=\"a\"><area></map>";
    QTest::newRow("missing") << two << "b" << "";
    // The first map has no end of its own before the second one starts. Taking the range from the
    // first start to the only end would swallow both, so the range has to begin at the second.
    QTest::newRow("a map without its end is passed over")
        << "<map name=\"x\"><area>\n<map name=\"x\"><area></map>" << "x" << "<map name=\"x\"><area></map>";
    QTest::newRow("mapping is no map") << "<mapping name=\"x\"></map>" << "x" << "";
}

void tst_ImgMapEdit::findMap()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, found);
    const ImageMaps::TMapRange r = ImageMaps::FindMap(text, name);
    // A negative Start means that no map was found, and End is the position just behind the
    // closing tag, so End - Start is the length. The null string for "not found" compares equal to
    // the empty text in the rows.
    QCOMPARE(r.Start < 0 ? QString() : text.mid(r.Start, r.End - r.Start), found);
}

// The new attribute goes last, but before the slash or > that really closes the tag. The row with
// "x>y" fails if the first > is taken for the end.
void tst_ImgMapEdit::addUsemap_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("result");
    QTest::newRow("plain") << "<img src=\"a\">" << "<img src=\"a\" usemap=\"#m\">";
    QTest::newRow("closing slash with a blank") << "<img src=\"a\" />" << "<img src=\"a\" usemap=\"#m\" />";
    QTest::newRow("closing slash") << "<img src=\"a\"/>" << "<img src=\"a\" usemap=\"#m\"/>";
    QTest::newRow("a > inside a value") << "<img alt=\"x>y\" src=\"a\" id=i>" << "<img alt=\"x>y\" src=\"a\" id=i usemap=\"#m\">";
}

void tst_ImgMapEdit::addUsemap()
{
    QFETCH(QString, tag);
    QFETCH(QString, result);
    QCOMPARE(ImageMaps::AddUsemap(tag, QStringLiteral("m")), result);
    // Independent of the row: blanks around the equals sign and single quotes are accepted, the #
    // is removed, and the case of the name is kept.
    QCOMPARE(ImageMaps::UsemapName(QStringLiteral(" usemap = '#Nav'")), QStringLiteral("Nav"));
}

// A pointNr of -1 with a valid areaNr means the inside of an area, and -1 for both means no hit.
// Rectangle handles count clockwise from the top left, 0 to 3, and polygon handles are the vertex
// indexes. Several points lie 2 pixels off their handle, so a near hit has to count.
void tst_ImgMapEdit::hitTest_data()
{
    QTest::addColumn<QPoint>("pt");
    QTest::addColumn<int>("areaNr");
    QTest::addColumn<int>("pointNr");
    QTest::newRow("inside the rectangle") << QPoint(30, 20) << 0 << -1;
    QTest::newRow("rectangle top left") << QPoint(12, 12) << 0 << 0;
    QTest::newRow("rectangle top right") << QPoint(50, 10) << 0 << 1;
    QTest::newRow("rectangle bottom right") << QPoint(48, 40) << 0 << 2;
    QTest::newRow("rectangle bottom left") << QPoint(10, 40) << 0 << 3;
    QTest::newRow("inside a rectangle drawn up and left") << QPoint(120, 70) << 1 << -1;
    // This rectangle is stored as (150,80),(100,60). Handle 0 is still the top left corner on the
    // screen, (100,60), and not the first stored point.
    QTest::newRow("its top left handle") << QPoint(100, 60) << 1 << 0;
    QTest::newRow("circle centre") << QPoint(100, 150) << 2 << -1;
    // With radius 20, 0.7 of it is 14, so handle 0 of the circle around (100,150) is at (86,136)
    // and handle 2 at (114,164).
    QTest::newRow("circle handle 0 at 0.7 radius up and left") << QPoint(88, 138) << 2 << 0;
    QTest::newRow("circle handle 2") << QPoint(114, 164) << 2 << 2;
    // 25 pixels from the centre is more than the radius of 20.
    QTest::newRow("outside the circle") << QPoint(125, 150) << -1 << -1;
    QTest::newRow("inside the polygon") << QPoint(230, 30) << 3 << -1;
    QTest::newRow("polygon vertex 1") << QPoint(258, 12) << 3 << 1;
    QTest::newRow("nothing") << QPoint(300, 300) << -1 << -1;
}

void tst_ImgMapEdit::hitTest()
{
    QFETCH(QPoint, pt);
    QFETCH(int, areaNr);
    QFETCH(int, pointNr);
    const TAreaList areas = {
        area(asRect, {QPoint(10, 10), QPoint(50, 40)}, QStringLiteral("A"), QStringLiteral("a.html")),
        area(asRect, {QPoint(150, 80), QPoint(100, 60)}),
        area(asCircle, {QPoint(100, 150), QPoint(20, 0)}),
        area(asPoly, {QPoint(200, 10), QPoint(260, 10), QPoint(230, 60)}),
    };
    TSelectedArea sel;
    QCOMPARE(ImageMaps::HitTest(areas, pt, sel), areaNr >= 0);
    QCOMPARE(sel.AreaNr, areaNr);
    QCOMPARE(sel.PointNr, pointNr);
    // The hint is the alt text, a colon with a blank, and the link.
    if (areaNr == 0)
        QCOMPARE(sel.Hint, QStringLiteral("A: a.html"));
}

// The centre and radius come back through the last two arguments. NewCircle halves the larger of
// the two drag distances for the radius and moves the centre from the start point by that radius
// in the direction of the drag.
void tst_ImgMapEdit::circles()
{
    QPoint c;
    int r = 0;
    ImageMaps::NewCircle(QPoint(10, 10), QPoint(30, 14), c, r);
    QCOMPARE(c, QPoint(20, 20));
    QCOMPARE(r, 10);
    // The distances are -10 and -30, so the radius is 15 and the centre goes 15 to the left and 15
    // up, to (35,35).
    ImageMaps::NewCircle(QPoint(50, 50), QPoint(40, 20), c, r);
    QCOMPARE(c, QPoint(35, 35));
    QCOMPARE(r, 15);
    // There is no vertical movement, so the centre moves only in x, by the radius of 5.
    ImageMaps::NewCircle(QPoint(5, 5), QPoint(15, 5), c, r);
    QCOMPARE(c, QPoint(10, 5));
    QCOMPARE(r, 5);
    // bottom right handle: the top left of the box stays, the larger distance times 1.18
    ImageMaps::SizeCircle(QPoint(100, 100), 20, 2, QPoint(130, 120), c, r);
    // The box starts at (80,80), and the mouse is 50 and 40 away from there. 50 times 1.18 is 59,
    // halved to a radius of 29, and the centre is 80 + 29 = 109. The factor makes up for the
    // handle's place: it is 1.7 radii from the opposite corner, and 1.7 times 1.18 is about the 2
    // radii of a diameter.
    QCOMPARE(c, QPoint(109, 109));
    QCOMPARE(r, 29);
    // top left handle dragged inwards: the bottom right corner (120,120) stays
    ImageMaps::SizeCircle(QPoint(100, 100), 20, 0, QPoint(100, 100), c, r);
    // The distance to the fixed corner is 20, times 1.18 is 23.6, which gives a radius of 12. The
    // centre is that far back from the corner: 120 - 12 = 108.
    QCOMPARE(c, QPoint(108, 108));
    QCOMPARE(r, 12);
}

void tst_ImgMapEdit::dragsAddRectangleAndCircle()
{
    QTemporaryDir dir;
    QImage img(200, 150, QImage::Format_RGB32);
    img.fill(Qt::white);
    QVERIFY(img.save(dir.filePath("pic.png")));
    TImageMapEditor ed;
    TAreaList areas;
    QString shown;
    // Must be registered before Execute, because the dialog lives only inside that call. A
    // QCOMPARE that fails in here leaves just the lambda, not the test function.
    OnNextModal([&](QWidget *) {
        QWidget *box = ed.PaintBox;
        // The paint box is one pixel wider and higher than the 200 by 150 picture.
        QCOMPARE(box->size(), QSize(201, 151));
        ed.ActionRect->trigger();
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(60, 70));
        QTest::mouseMove(box, QPoint(40, 50));
        QTest::mouseMove(box, QPoint(20, 30));
        // The first pair is where the drag began and not the upper left corner; the area is stored
        // in that order too.
        QCOMPARE(ed.edKoord->text(), QStringLiteral("LO=(60,70) RU=(20,30)"));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(20, 30));
        // a click without a drag adds nothing
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(150, 20));
        ed.ActionCircle->trigger();
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseMove(box, QPoint(140, 60));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(140, 60));
        shown = ed.edKoord->text();
        QTest::mouseMove(box, QPoint(30, 40));
        QCOMPARE(ed.edKoord->text(), QStringLiteral("x=30 y=40"));
        // The mouse is over the new rectangle, whose alt text and link are still empty. The
        // default name checked after Execute is therefore not given while drawing.
        QCOMPARE(ed.edHint->text(), QStringLiteral(": "));
        // the tint ANDed with the white picture, a black outline; outside the areas the picture
        const QImage shot = box->grab().toImage();
        // The point (40,50) is inside the rectangle and (20,50) is on its left edge. ANDing with
        // white leaves the tint unchanged, so the expected colour is the tint itself.
        QCOMPARE(QColor(shot.pixel(40, 50)), QColor(0xB0, 0xDB, 0xFC));
        QCOMPARE(QColor(shot.pixel(20, 50)), QColor(Qt::black));
        QCOMPARE(QColor(shot.pixel(180, 130)), QColor(Qt::white));
        // a drag shows its band XORed: white on white gives black
        ed.ActionRect->trigger();
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(150, 100));
        QTest::mouseMove(box, QPoint(190, 140));
        const QImage band = box->grab().toImage();
        // The band runs from x = 150 to 190, so the first pixel is on its left edge and the second
        // one inside it: only the outline is drawn during a drag.
        QCOMPARE(QColor(band.pixel(150, 120)), QColor(Qt::black));
        QCOMPARE(QColor(band.pixel(170, 120)), QColor(Qt::white));
        ed.ActionCursor->trigger(); // ends the drag, adds nothing
        QTest::mouseClick(ed.findChild<QWidget *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    QVERIFY(ed.Execute(dir.path(), QStringLiteral("pic.png"), QStringLiteral("m"), {}, areas));
    QCOMPARE(ed.windowTitle(), QStringLiteral("Image-Map-Editor - Map: m"));
    // The drag from (100,50) to (140,60) has 40 as its larger distance, hence radius 20 and the
    // centre at (100 + 20, 50 + 20).
    QCOMPARE(shown, QStringLiteral("M=(120,70) R=20"));
    QCOMPARE(areas.size(), 2);
    QCOMPARE(coordsOf(areas), QStringLiteral("LO=(60,70) RU=(20,30) M=(120,70) R=20"));
    // On OK an area without an alt text gets a numbered default name. The word is "Bereich" under
    // the language "C" as well.
    QCOMPARE(areas[0].Alt, QStringLiteral("Bereich 1"));
    QCOMPARE(areas[1].Alt, QStringLiteral("Bereich 2"));
    QCOMPARE(ImageMaps::AreaText(areas[0]), QStringLiteral("<area shape=\"rect\" coords=\"60,70,20,30\" alt=\"Bereich 1\">"));
}

void tst_ImgMapEdit::coordinateFieldShowsItsWholeText_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "C";
    QTest::newRow("German") << "de";
    QTest::newRow("Hungarian") << "hu";
}

// At the editor's first size the field shows a rectangle's corners whole, on a picture of
// three-digit coordinates too; the drag's text is also the field's tip.
void tst_ImgMapEdit::coordinateFieldShowsItsWholeText()
{
    QFETCH(QString, language);
    GnuGetText::UseLanguage(language);
    QTemporaryDir dir;
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QVERIFY(img.save(dir.filePath("big.png")));
    TImageMapEditor ed;
    TAreaList areas;
    QString text;
    int room = 0;
    int needed = 0;
    QString tip;
    OnNextModal([&](QWidget *) {
        QWidget *box = ed.PaintBox;
        ed.ActionRect->trigger();
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(22, 22));
        QTest::mouseMove(box, QPoint(100, 100));
        QTest::mouseMove(box, QPoint(379, 278));
        // Read before the release, while the field still shows the text of the running drag.
        text = ed.edKoord->text();
        QStyleOptionFrame option;
        option.initFrom(ed.edKoord);
        // The style gives the width that is left for text inside the frame, which is smaller than
        // the width of the widget.
        room = ed.edKoord->style()->subElementRect(QStyle::SE_LineEditContents, &option, ed.edKoord).width();
        needed = ed.edKoord->fontMetrics().horizontalAdvance(text);
        tip = ed.edKoord->toolTip();
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(379, 278));
        QTest::mouseClick(ed.findChild<QWidget *>(QStringLiteral("CancelBtn")), Qt::LeftButton);
    });
    ed.Execute(dir.path(), QStringLiteral("big.png"), QStringLiteral("m"), {}, areas);
    // Set back before the comparisons, because a failing one returns at once and would leave the
    // other language on for the tests that follow.
    GnuGetText::UseLanguage(QStringLiteral("C"));
    QCOMPARE(text, QStringLiteral("LO=(22,22) RU=(379,278)"));
    QVERIFY2(room >= needed, qPrintable(QStringLiteral("%1 of %2 pixels").arg(room).arg(needed)));
    QCOMPARE(tip, text);
}

// Runs the editing modes in one session, so each step depends on the geometry left by the one
// before. The list starts as rectangle and circle, the polygon becomes the third area, and the
// circle is then deleted.
void tst_ImgMapEdit::polygonMoveDeleteAndLink()
{
    QTemporaryDir dir;
    QImage img(200, 150, QImage::Format_RGB32);
    img.fill(Qt::gray);
    QVERIFY(img.save(dir.filePath("p.gif.png")));
    TImageMapEditor ed;
    TScriptedPrompts prompts;
    // One answer for the vertex and one for the circle, in that order; the texts of both questions
    // are compared at the end.
    prompts.ExpectConfirm(true);
    prompts.ExpectConfirm(true);
    // Stands in for the link dialog. The anchors are the list handed to Execute, so "top" ends up
    // in the link, and returning true accepts the change.
    ed.EditLink = [](const QString &, const QStringList &anchors, TAreaDataObject &a) {
        a.Link = QStringLiteral("x.html#") + anchors.value(0);
        a.Alt = QStringLiteral("X");
        return true;
    };
    TAreaList areas = {area(asRect, {QPoint(10, 10), QPoint(50, 40)}, QStringLiteral("R")),
                       area(asCircle, {QPoint(150, 100), QPoint(10, 0)}, QStringLiteral("C"))};
    OnNextModal([&](QWidget *) {
        QWidget *box = ed.PaintBox;
        ed.ActionPoly->trigger();
        ed.ActionCursor->trigger(); // no point yet: no polygon
        ed.ActionPoly->trigger();
        for (const QPoint p : {QPoint(100, 10), QPoint(140, 10), QPoint(120, 50)})
            QTest::mouseClick(box, Qt::LeftButton, {}, p);
        QCOMPARE(ed.edKoord->text(), QStringLiteral("(100,10),(140,10),(120,50)"));
        // Going back to the cursor mode completes the polygon, which only then counts as the third
        // area.
        ed.ActionCursor->trigger();
        QCOMPARE(ed.Areas().size(), 3);
        // move the rectangle by (5,5)
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(30, 20));
        QTest::mouseMove(box, QPoint(35, 25));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(35, 25));
        QCOMPARE(ed.DrawMode(), dmCursor);
        // the rectangle cannot leave the picture at the top
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(30, 20));
        // The mouse moves by (3,-60) from a rectangle at (15,15). The x step is taken, but the y
        // step would cross the top edge and is dropped whole, not cut down to the edge, which
        // leaves (18,15).
        QTest::mouseMove(box, QPoint(33, -40));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(33, -40));
        // delete a vertex of the polygon, then the circle
        ed.ActionDelete->trigger();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(120, 50));
        // Delete mode stays on after the first deletion, so no second trigger is needed. A click
        // on a vertex removes the vertex, and a click inside an area removes the area.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(150, 100));
        ed.ActionLink->trigger();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, 30));
        ed.accept();
    });
    QVERIFY(ed.Execute(dir.path(), QStringLiteral("p.gif.png"), QStringLiteral("m"), {QStringLiteral("top")}, areas));
    QCOMPARE(prompts.Texts(pkConfirm), (QStringList{QStringLiteral("Delete point?"), QStringLiteral("Delete region?")}));
    QCOMPARE(coordsOf(areas), QStringLiteral("LO=(18,15) RU=(58,45) (100,10),(140,10)"));
    QCOMPARE(areas[0].Link, QStringLiteral("x.html#top"));
    QCOMPARE(areas[0].Alt, QStringLiteral("X"));
    // Default names follow the position in the final list: the polygon was drawn as the third area
    // but is the second one after the circle is gone.
    QCOMPARE(areas[1].Alt, QStringLiteral("Bereich 2"));
}

void tst_ImgMapEdit::cancelKeepsTheAreas()
{
    QTemporaryDir dir;
    QImage img(50, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    QVERIFY(img.save(dir.filePath("a.jpg"), "JPEG"));
    TImageMapEditor ed;
    TAreaList areas = {area(asRect, {QPoint(1, 1), QPoint(9, 9)})};
    OnNextModal([&](QWidget *) {
        ed.ActionRect->trigger();
        QTest::mousePress(ed.PaintBox, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(ed.PaintBox, QPoint(30, 30));
        QTest::mouseRelease(ed.PaintBox, Qt::LeftButton, {}, QPoint(30, 30));
        // The editor works on its own list. Its count grows to 2 while the caller's list must
        // still hold one area after the cancel, without a default name filled in.
        QCOMPARE(ed.Areas().size(), 2);
        ed.reject();
    });
    QVERIFY(!ed.Execute(dir.path(), QStringLiteral("a.jpg"), QStringLiteral("m"), {}, areas));
    QCOMPARE(areas.size(), 1);
    QVERIFY(areas[0].Alt.isEmpty());
}

void tst_ImgMapEdit::pictureErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "none.png" << "File: \"none.png\"\r\nnot found!";
    // The file exists and holds a JPEG picture, so it is the extension that is refused; the same
    // format opens as "a.jpg" in the cancel test.
    QTest::newRow("jpeg extension") << "x.jpeg" << "Invalid image format!\rx.jpeg";
}

void tst_ImgMapEdit::pictureErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(Qt::white);
    QVERIFY(img.save(dir.filePath("x.jpeg"), "JPEG"));
    TImageMapEditor ed;
    TScriptedPrompts prompts;
    prompts.ExpectShowError();
    TAreaList areas;
    // No OnNextModal here: Execute has to report the error and return false without opening the
    // dialog.
    QVERIFY(!ed.Execute(dir.path(), name, QStringLiteral("m"), {}, areas));
    QCOMPARE(prompts.Texts(pkShowError), QStringList{error});
}

void tst_ImgMapEdit::cursorsComeFromTheResources()
{
    for (int n = 1; n <= 3; ++n) {
        const QCursor c = ImageMaps::Cursor(n);
        QCOMPARE(c.shape(), Qt::BitmapCursor);
        QCOMPARE(c.pixmap().size(), QSize(32, 32));
    }
    // A number outside 1 to 3 falls back to the ordinary arrow.
    QCOMPARE(ImageMaps::Cursor(4).shape(), Qt::ArrowCursor);
}

void tst_ImgMapEdit::windowPlaceIsStored()
{
    QTemporaryDir dir;
    const QString iniName = dir.filePath("q.ini");
    {
        // The inner block ends the writer's life before the same file is opened for reading, and
        // Save puts the values on disk first.
        auto ini = TUnicodeIniFile::CreateForWrite(iniName);
        ini->WriteInteger(QStringLiteral("ImageMap"), QStringLiteral("Left"), 40);
        ini->WriteInteger(QStringLiteral("ImageMap"), QStringLiteral("Top"), 30);
        ini->WriteInteger(QStringLiteral("ImageMap"), QStringLiteral("Width"), 500);
        ini->WriteInteger(QStringLiteral("ImageMap"), QStringLiteral("Height"), 400);
        QVERIFY(ini->Save());
    }
    TImageMapEditor ed;
    // The reader is a temporary that is gone after this statement, so the editor has to take over
    // the values during the call.
    ed.LoadFromIni(*TUnicodeIniFile::CreateForRead(iniName), QStringLiteral("ImageMap"));
    QCOMPARE(ed.geometry(), QRect(40, 30, 500, 400));
    ed.resize(520, 410);
    auto ini = TUnicodeIniFile::CreateForWrite(iniName);
    ed.SaveToIni(*ini, QStringLiteral("ImageMap"));
    QCOMPARE(ini->ReadInteger(QStringLiteral("ImageMap"), QStringLiteral("Width"), 0), 520);
    // The default of -1 shows that the key was really written: a missing State would come back as
    // -1 and not 0.
    QCOMPARE(ini->ReadInteger(QStringLiteral("ImageMap"), QStringLiteral("State"), -1), 0);

    // never shown, nothing read: nothing written
    TImageMapEditor fresh;
    auto empty = TUnicodeIniFile::CreateForWrite(dir.filePath("e.ini"));
    fresh.SaveToIni(*empty, QStringLiteral("ImageMap"));
    QVERIFY(!empty->SectionExists(QStringLiteral("ImageMap")));
}

void tst_ImgMapEdit::formsSpeakTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("imageTitle");
    QTest::addColumn<QString>("calc");
    QTest::addColumn<QString>("rectangle");
    QTest::addColumn<QString>("area");
    QTest::newRow("German") << "de" << QString::fromUtf8("Bild einfügen") << QString::fromUtf8("Größe berechnen")
                            << "&Rechteck" << "Bereich 1";
    QTest::newRow("Hungarian") << "hu" << QString::fromUtf8("Kép beszúrása") << QString::fromUtf8("Méret kiszámítása")
                               << "&Téglalap" << QString::fromUtf8("Terület 1");
}

void tst_ImgMapEdit::formsSpeakTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, imageTitle);
    QFETCH(QString, calc);
    QFETCH(QString, rectangle);
    QFETCH(QString, area);
    QTemporaryDir dir;
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QVERIFY(img.save(dir.filePath("a.png")));
    // The language has to be set before the two forms are constructed, as their texts are compared
    // without any further call to translate them.
    GnuGetText::UseLanguage(language);
    auto dlg = std::make_unique<TImageDialog>();
    auto ed = std::make_unique<TImageMapEditor>();
    // The :: is needed because the fetched string named area hides the helper function. The area
    // has no alt text, so that accepting the dialog gives it the translated default name.
    TAreaList areas = {::area(asRect, {QPoint(1, 1), QPoint(9, 9)})};
    OnNextModal([&](QWidget *) { ed->accept(); });
    const bool ok = ed->Execute(dir.path(), QStringLiteral("a.png"), QStringLiteral("m"), {}, areas);
    // The texts are copied while the tested language is still on, then the language is reset, and
    // only after that can a failing comparison leave the function.
    const QString title = dlg->windowTitle(), calcText = dlg->btnCalc->text(), rect = ed->ActionRect->text();
    GnuGetText::UseLanguage(QStringLiteral("C"));
    QVERIFY(ok);
    QCOMPARE(title, imageTitle);
    QCOMPARE(calcText, calc);
    QCOMPARE(rect, rectangle);
    QCOMPARE(areas[0].Alt, area);
}

// With Qt Widgets in the build this sets up the QApplication that the dialogs need. The moc file
// has to be included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(tst_ImgMapEdit)
#include "tst_ImgMapEdit.moc"
