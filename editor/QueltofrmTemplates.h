#pragma once

#include <QString>

#include <functional>

// What the template processor reports: a progress text, or an error text.
using TTemplateStatus = std::function<void(const QString &text, bool error)>;

// Turns the template F.htt into F.html beside it (through F.tmp; the previous F.html
// becomes F.html.bak). Returns the name of the file written, or empty when nothing
// was written (no such file, no header, an unterminated header, a read or write error);
// then *error, when given, says why (with the system's reason where there is one).
//   <!-- #var
//   title = Home      // comment
//   -->
//       <h1>[%title]</h1>        ->  "    <h1>Home</h1>"
QString ProcessTemplate(const QString &fileName, const TTemplateStatus &status = {}, QString *error = nullptr);
