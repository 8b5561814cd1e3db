#pragma once

#include "editor/insert/URLDialog.h"
#include "foundation/StringUtils.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>


class QComboBox;
class QPushButton;
class QLineEdit;
class QSpinBox;
class QToolButton;
class THistoryCombo;
class TUnicodeIniFile;

// The attributes of an image tag that the image dialog shows; every other attribute is kept.
namespace ImageAttributes {

struct TImageAttrs {
    QString Alt, Title, Width, Height;
    int Align = 0;   // 0 none, 1..5 left, right, top, middle, bottom
    int Border = 0;  // -1: no border attribute
    int HSpace = 0, VSpace = 0;
    QList<THtmlAttribute> Others; // attributes not shown, in their order and form
    bool Closed = false;          // the tag ended in "/>"
};

// "left" .. "bottom" (any case) -> 1..5, anything else 0.
int AlignIndex(const QString &value);
QString AlignValue(int index);

// ` alt="a" class=x border="2" /` -> Alt a, Border 2, Others [class=x], Closed
TImageAttrs Parse(const QString &attrText);
// The shown values in a fixed order (alt, title, width, height, align, border, hspace, vspace),
// then the other attributes as they stood, then " /" for a closed tag.
QString Build(const TImageAttrs &attrs);

// "<img src=\"" + src + "\"" + attr + ">", a double quote in src written as &quot;
QString ImageTag(const QString &src, const QString &attr);

} // namespace ImageAttributes

namespace ImageFiles {

// The decoder of a picture file by its extension: "jpeg", "gif", "png", or empty when the
// extension is none of ".jpg", ".gif", ".png" (any case).
QByteArray FormatOfName(const QString &fileName);

// Reads the picture; empty error on success, else "Invalid image format!".
QString ReadPicture(const QString &fileName, QImage &image);

// The extension a download keeps: letters and digits after the last dot of the address's
// path, with its dot; "http://h/a.b/pic.PNG?x=1" -> ".PNG", "http://h/x" -> "".
QString ExtensionOfAddress(const QString &url);

// GET of the address into the file; false with the reason (status, no connection, time-out,
// an empty or too large body). The file is written only when data arrived.
bool Download(const QString &url, const QString &fileName, int timeoutMs, QString &error);

// The rectangle the preview draws a picture into: unscaled when it fits, else scaled into the
// box with its proportions kept.
QRect PreviewRect(QSize picture, QSize box);

} // namespace ImageFiles

class TImagePreview : public QWidget
{
    Q_OBJECT
public:
    explicit TImagePreview(QWidget *parent = nullptr);
    void SetImage(const QImage &image);
    const QImage &Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// Picture and attributes of an image tag, with a preview and the picture's size.
class TImageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TImageDialog(QWidget *parent = nullptr);

    // The address history of the section; a missing section keeps what the box has.
    void LoadFromIni(const TUnicodeIniFile &ini, const QString &section);
    void SaveToIni(TUnicodeIniFile &ini, const QString &section) const;

    // path: the document's folder; img: the picture reference; attr: the tag's other attributes.
    bool Execute(const QString &path, QString &img, QString &attr);

    // Folder of the downloaded copy ("~Quelto" + extension).
    QString AppPath;
    TTextChange LinkCase = tcNone;
    int TimeoutMs = 30000;
    QString LastPath;

    THistoryCombo *URLCombo = nullptr;
    QToolButton *btnFile = nullptr;
    QLineEdit *edHinweis = nullptr;
    QLineEdit *edTitle = nullptr;
    QToolButton *btnCopy = nullptr;
    QLineEdit *edWidth = nullptr;
    QLineEdit *edHeight = nullptr;
    QPushButton *btnCalc = nullptr;
    QSpinBox *udBorder = nullptr;
    QComboBox *cbAlign = nullptr;
    QSpinBox *udHSpace = nullptr;
    QSpinBox *udVSpace = nullptr;
    QPushButton *btnReset = nullptr;
    TImagePreview *PaintBox = nullptr;

    // The loaders; true when a picture is shown.
    bool LoadLocal(const QString &fileName);
    bool LoadRemote(const QString &url);
    QString ImgName() const { return m_imgName; }

protected:
    void done(int r) override;

private:
    // For OK: false, after saying why at the field, when a width or height is no size.
    bool acceptSize(QLineEdit *edit);
    void setSize(bool loaded);
    QString fullName(const QString &name) const;
    void fileClicked();
    void historyPicked(const QString &entry);
    void calcClicked();
    void resetValues();

    bool m_cancel = false;
    bool m_closing = false;
    bool m_new = false;
    QString m_imgName;
    QString m_path;
    bool m_stored = false;
    ImageAttributes::TImageAttrs m_attrs;
};
