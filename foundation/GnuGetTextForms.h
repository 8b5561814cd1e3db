#pragma once

#include <QString>

class QObject;

// Translation of forms: the text properties and items of a widget tree, through the
// look-up of GnuGetText.h. The widget half of the translation, kept out of the Core library.
namespace GnuGetText {

// Translates the text properties of a form and its children, once.
// An empty domain translates through the component domain list ("default").
void TranslateComponent(QObject *root, const QString &domain = QString());
// Redoes a former translation for the current language.
void RetranslateComponent(QObject *root);

// Whole-run ignores of the form translation (class names as in QMetaObject, property
// names as Q_PROPERTY names: TP_GlobalIgnoreClassProperty("QMdiSubWindow", "windowTitle")).
// A class given twice is a programming error: false and a warning.
bool TP_GlobalIgnoreClass(const char *className);
bool TP_GlobalIgnoreClassProperty(const char *className, const QString &propertyName);
// Ignores for the next TranslateComponent only: "child", "child.prop", ".prop" (object names).
void TP_Ignore(QObject *root, const QString &name);
bool TP_IgnoreClass(const char *className);
void TP_IgnoreClassProperty(const char *className, const QString &propertyName);

// Shows each localization problem in a message box on the GUI thread, queued, so that
// one found inside a paint event or on a worker thread waits for the event loop.
// The program installs it at start; without a QApplication nothing is shown.
void InstallMessageBoxReporter();

} // namespace GnuGetText
