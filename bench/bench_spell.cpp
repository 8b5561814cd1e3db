// Checks a generated English text of about 1 MB word by word with the spell
// checker and compares the rate with `hunspell -l` on the same text.
//   bench_spell <dictionary folder> [work folder]
#include "editor/SynEditSpell.h"
#include "platform/HunspellLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Deterministic words from the .dic file (flags cut off), every 20th one misspelled.
QByteArray generateText(const QString &dicFile, qsizetype targetSize)
{
    QFile f(dicFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> words;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The first line of a .dic file holds the word count, so the words start at index 1.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray w = lines[i].left(lines[i].indexOf('/')).trimmed();
        // Only lowercase ASCII words of two letters or more get in. The capital letter made by
        // arithmetic further down relies on that, and w[0] then exists in each word.
        if (w.size() > 1 && std::all_of(w.begin(), w.end(), [](char c) { return (c >= 'a' && c <= 'z'); }))
            words.append(w);
    }
    if (words.isEmpty())
        return {};
    // The seed is fixed, so the same dictionary gives the same text on each run and the rates stay
    // comparable. The shift drops the low bits, which repeat quickly in a generator of this kind.
    quint32 seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    QByteArray text;
    text.reserve(targetSize + 100);
    int column = 0;
    int inSentence = 0;
    while (text.size() < targetSize) {
        QByteArray w = words[qsizetype(next() % quint32(words.size()))];
        // One draw in 20 swaps the second and third letters, so "house" becomes "huose". Two equal
        // letters leave the word as it was and a swap can hit another real word, so the count of
        // misspelled words is not exactly a twentieth.
        if (next() % 20 == 0 && w.size() > 3)
            std::swap(w[1], w[2]);
        if (inSentence == 0)
            w[0] = char(w[0] - 'a' + 'A');
        text += w;
        column += int(w.size());
        // A sentence has at least 13 words; from then on each word ends it with a chance of one in
        // four. The order of the draws is part of the text: one draw more or less changes all that
        // follows.
        if (++inSentence > 12 && next() % 4 == 0) {
            text += '.';
            inSentence = 0;
        } else if (next() % 10 == 0) {
            text += ',';
        }
        if (column > 70) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
            ++column;
        }
    }
    return text;
}

// Words of the text: runs of letters and inner apostrophes.
QStringList splitWords(const QString &text)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the end, where letter is false, so a word that ends the text
        // is still closed. An apostrophe counts only once a word has begun: "'tis" gives "tis",
        // while "don't" stays whole.
        const bool letter = i < text.size() && (text.at(i).isLetter() || (text.at(i) == QLatin1Char('\'') && start >= 0));
        if (letter && start < 0)
            start = i;
        else if (!letter && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        }
    }
    return words;
}

// Seconds of one `hunspell -l` run over the file, -1 when it cannot run.
double hunspellSeconds(const QString &dictBase, const QString &file, qsizetype *reported = nullptr)
{
    QProcess p;
    QElapsedTimer t;
    // The clock starts before the process does, so the time includes launching hunspell and
    // loading its dictionary. The caller subtracts that part.
    t.start();
    p.start(QStringLiteral("hunspell"), {QStringLiteral("-i"), QStringLiteral("UTF-8"), QStringLiteral("-d"), dictBase,
                                         QStringLiteral("-l"), file});
    // The wait ends after ten minutes, and it also fails when the program could not be started.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    // With -l hunspell prints one misspelled word per line, so the line breaks are the count.
    // Counting comes after the time is taken.
    if (reported)
        *reported = p.readAllStandardOutput().count('\n');
    return seconds;
}

} // namespace

// Times both checkers on one text and prints the ratio of their rates. Returns 2 for missing
// arguments and 1 when a file, the dictionary or hunspell cannot be used.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_spell <dictionary folder> [work folder]\n");
        return 2;
    }
    const QString dictDir = args[1];
    QTemporaryDir tmp;
    const QString work = args.size() > 2 ? args[2] : tmp.path();
    const QString textFile = QDir(work).filePath(QStringLiteral("spell-bench.txt"));
    const QByteArray text = generateText(QDir(dictDir).filePath(QStringLiteral("en_US.dic")), 1024 * 1024);
    if (text.isEmpty()) {
        std::fprintf(stderr, "cannot read %s/en_US.dic\n", qPrintable(dictDir));
        return 1;
    }
    QFile out(textFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return 1;
    // Closing writes out what is still buffered; hunspell reads this file by name later on.
    out.close();

    TSynEditSpellCheck checker(nullptr);
    checker.SetOptions(sscoAutoSpellCheck | sscoIgnoreSingleChars | sscoSuggestWords);
    checker.SetUserDirectory(QDir(work).filePath(QStringLiteral("user")));
    checker.SetUseUserDictionary(false);
    if (!checker.LoadDictionaries(dictDir, {1033}) || !checker.SelectDictionary(quint16(1033))) {
        std::fprintf(stderr, "cannot open en_US in %s: %s\n", qPrintable(dictDir), qPrintable(checker.LastError()));
        return 1;
    }

    const int runs = 3;
    double ours = 1e9;
    qsizetype words = 0;
    qsizetype wrong = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        // Decoding and splitting count too: hunspell -l does both.
        const QStringList list = splitWords(QString::fromUtf8(text));
        qsizetype bad = 0;
        for (const QString &w : list)
            if (!checker.CheckWord(w))
                ++bad;
        // The fastest of the three runs counts, since other load on the machine can only add time.
        ours = std::min(ours, double(t.nsecsElapsed()) / 1e9);
        words = list.size();
        wrong = bad;
    }

    // hunspell's own start (reading the dictionary) is measured on an empty file and taken off.
    const QString emptyFile = QDir(work).filePath(QStringLiteral("empty.txt"));
    // Opening for writing creates the file or empties an old one, and the temporary object closes
    // it at the end of the statement.
    QFile(emptyFile).open(QIODevice::WriteOnly);
    const QString dictBase = QDir(dictDir).filePath(QStringLiteral("en_US"));
    double load = 1e9;
    double full = 1e9;
    qsizetype reported = 0;
    for (int r = 0; r < runs; ++r) {
        const double l = hunspellSeconds(dictBase, emptyFile);
        const double f = hunspellSeconds(dictBase, textFile, &reported);
        if (l < 0 || f < 0) {
            std::fprintf(stderr, "hunspell cannot be run (Debian package hunspell)\n");
            return 1;
        }
        load = std::min(load, l);
        full = std::min(full, f);
    }
    // With 0.9 s in total and 0.2 s for the start, 0.7 s are left for checking. The lower bound
    // keeps the division below from meeting zero or a negative time when the two runs are about
    // equal.
    const double theirs = std::max(full - load, 1e-6);
    const double ourRate = double(words) / ours;
    // Both rates use the word count of splitWords, so the ratio printed is simply theirs / ours:
    // 0.7 s against 0.5 s gives 1.40x.
    const double theirRate = double(words) / theirs;
    std::printf("text: %lld bytes, %lld words, %lld misspelled\n", qlonglong(text.size()), qlonglong(words),
                qlonglong(wrong));
    std::printf("hunspell -l reports %lld misspelled words\n", qlonglong(reported));
    std::printf("quelto CheckWord: %.3f s, %.0f words/s\n", ours, ourRate);
    std::printf("hunspell -l:      %.3f s (%.3f s total - %.3f s start), %.0f words/s\n", theirs, full, load, theirRate);
    std::printf("ratio: %.2fx (goal >= 0.90x)\n", ourRate / theirRate);
    return 0;
}
