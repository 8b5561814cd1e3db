#!/usr/bin/env python3
"""Writes editor/data/html-codes.txt (English), html-codes-de.txt (Windows-1252) and
html-codes-hu.txt (UTF-8 with byte-order mark): the named characters of HTML 4 by group,
and last the group of all of them that the entity conversions use."""
import html.entities
import os
import sys
import unicodedata

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "editor", "data")

GROUPS = [
    # key, iso, en, de, hu
    ("markup", False, "HTML markup", "HTML-Auszeichnung", "HTML jelölőkarakterek"),
    ("latin1", False, "Latin-1 (ISO 8859-1)", "Latin-1 (ISO 8859-1)", "Latin-1 (ISO 8859-1)"),
    ("latinx", False, "Latin extended", "Lateinisch erweitert", "Bővített latin"),
    ("greek", False, "Greek letters", "Griechische Buchstaben", "Görög betűk"),
    ("punct", False, "Punctuation and spaces", "Satzzeichen und Leerräume", "Írásjelek és szóközök"),
    ("letterlike", False, "Letter-like symbols", "Buchstabenähnliche Symbole", "Betűszerű jelek"),
    ("arrows", False, "Arrows", "Pfeile", "Nyilak"),
    ("math", False, "Mathematical symbols", "Mathematische Zeichen", "Matematikai jelek"),
    ("other", False, "Other symbols", "Sonstige Symbole", "Egyéb jelek"),
    # The group the conversions use: every named character and "&amp;", but not the other
    # markup characters, whose conversion would turn a page's escaped text into tags.
    ("all", True, "All named characters", "Alle benannten Zeichen", "Minden elnevezett karakter"),
]
KEEP_ESCAPED = {"lt", "gt", "quot"}

# entity: (group, en, de, hu) for everything that is not a plain accented letter or Greek.
NAMED = {
    "quot": ("markup", "quotation mark", "Anführungszeichen", "idézőjel"),
    "amp": ("markup", "ampersand", "Et-Zeichen", "és-jel"),
    "lt": ("markup", "less-than sign", "Kleiner-als-Zeichen", "kisebb jel"),
    "gt": ("markup", "greater-than sign", "Größer-als-Zeichen", "nagyobb jel"),
    "nbsp": ("latin1", "no-break space", "geschütztes Leerzeichen", "nem törhető szóköz"),
    "iexcl": ("latin1", "inverted exclamation mark", "umgekehrtes Ausrufezeichen", "fordított felkiáltójel"),
    "cent": ("latin1", "cent sign", "Cent-Zeichen", "cent jel"),
    "pound": ("latin1", "pound sign", "Pfund-Zeichen", "font jel"),
    "curren": ("latin1", "currency sign", "Währungszeichen", "pénznem jel"),
    "yen": ("latin1", "yen sign", "Yen-Zeichen", "jen jel"),
    "brvbar": ("latin1", "broken bar", "unterbrochener Strich", "megszakított függőleges vonal"),
    "sect": ("latin1", "section sign", "Paragraphenzeichen", "paragrafusjel"),
    "uml": ("latin1", "diaeresis", "Trema", "tréma"),
    "copy": ("latin1", "copyright sign", "Copyright-Zeichen", "szerzői jog jele"),
    "ordf": ("latin1", "feminine ordinal indicator", "weibliches Ordinalzeichen", "női sorszámnév jele"),
    "laquo": ("latin1", "left-pointing double angle quotation mark", "linkes Guillemet", "balra mutató kettős csúcsos idézőjel"),
    "not": ("latin1", "not sign", "Negationszeichen", "tagadás jele"),
    "shy": ("latin1", "soft hyphen", "weicher Trennstrich", "feltételes elválasztójel"),
    "reg": ("latin1", "registered sign", "Registered-Zeichen", "bejegyzett védjegy jele"),
    "macr": ("latin1", "macron", "Makron", "hosszúságjel"),
    "deg": ("latin1", "degree sign", "Gradzeichen", "fok jel"),
    "plusmn": ("latin1", "plus-minus sign", "Plus-Minus-Zeichen", "plusz-mínusz jel"),
    "sup2": ("latin1", "superscript two", "hochgestellte Zwei", "felső indexes kettes"),
    "sup3": ("latin1", "superscript three", "hochgestellte Drei", "felső indexes hármas"),
    "acute": ("latin1", "acute accent", "Akut", "éles ékezet"),
    "micro": ("latin1", "micro sign", "Mikro-Zeichen", "mikro jel"),
    "para": ("latin1", "pilcrow sign", "Absatzzeichen", "bekezdésjel"),
    "middot": ("latin1", "middle dot", "Mittelpunkt", "középpont"),
    "cedil": ("latin1", "cedilla", "Cedille", "cedilla"),
    "sup1": ("latin1", "superscript one", "hochgestellte Eins", "felső indexes egyes"),
    "ordm": ("latin1", "masculine ordinal indicator", "männliches Ordinalzeichen", "hímnemű sorszámnév jele"),
    "raquo": ("latin1", "right-pointing double angle quotation mark", "rechtes Guillemet", "jobbra mutató kettős csúcsos idézőjel"),
    "frac14": ("latin1", "vulgar fraction one quarter", "ein Viertel", "egy negyed"),
    "frac12": ("latin1", "vulgar fraction one half", "ein Halb", "egy ketted"),
    "frac34": ("latin1", "vulgar fraction three quarters", "drei Viertel", "három negyed"),
    "iquest": ("latin1", "inverted question mark", "umgekehrtes Fragezeichen", "fordított kérdőjel"),
    "times": ("latin1", "multiplication sign", "Multiplikationszeichen", "szorzásjel"),
    "divide": ("latin1", "division sign", "Divisionszeichen", "osztásjel"),
    "AElig": ("latin1", "capital AE", "großes AE", "nagy AE ligatúra"),
    "aelig": ("latin1", "small ae", "kleines ae", "kis ae ligatúra"),
    "ETH": ("latin1", "capital Eth", "großes Eth", "nagy eth"),
    "eth": ("latin1", "small eth", "kleines eth", "kis eth"),
    "THORN": ("latin1", "capital Thorn", "großes Thorn", "nagy thorn"),
    "thorn": ("latin1", "small thorn", "kleines thorn", "kis thorn"),
    "szlig": ("latin1", "small sharp s", "scharfes s", "német éles s"),
    "OElig": ("latinx", "capital ligature OE", "große Ligatur OE", "nagy OE ligatúra"),
    "oelig": ("latinx", "small ligature oe", "kleine Ligatur oe", "kis oe ligatúra"),
    "fnof": ("latinx", "small f with hook (function)", "kleines f mit Haken (Funktion)", "kis horgas f (függvény)"),
    "circ": ("latinx", "modifier letter circumflex accent", "Zirkumflex", "kalap ékezet"),
    "tilde": ("latinx", "small tilde", "kleine Tilde", "kis hullámvonal"),
    "thetasym": ("greek", "Greek theta symbol", "griechisches Theta-Symbol", "görög théta szimbólum"),
    "upsih": ("greek", "Greek upsilon with hook", "griechisches Ypsilon mit Haken", "görög horgas üpszilon"),
    "piv": ("greek", "Greek pi symbol", "griechisches Pi-Symbol", "görög pí szimbólum"),
    "sigmaf": ("greek", "Greek small final sigma", "griechisches kleines Schluss-Sigma", "görög kis szóvégi szigma"),
    "ensp": ("punct", "en space", "Halbgeviert-Leerzeichen", "n-szóköz"),
    "emsp": ("punct", "em space", "Geviert-Leerzeichen", "m-szóköz"),
    "thinsp": ("punct", "thin space", "schmales Leerzeichen", "keskeny szóköz"),
    "zwnj": ("punct", "zero width non-joiner", "Bindehemmer", "nulla szélességű nem összekötő"),
    "zwj": ("punct", "zero width joiner", "Verbinder ohne Breite", "nulla szélességű összekötő"),
    "lrm": ("punct", "left-to-right mark", "Links-nach-rechts-Marke", "balról jobbra jel"),
    "rlm": ("punct", "right-to-left mark", "Rechts-nach-links-Marke", "jobbról balra jel"),
    "ndash": ("punct", "en dash", "Halbgeviertstrich", "nagykötőjel"),
    "mdash": ("punct", "em dash", "Geviertstrich", "gondolatjel (hosszú)"),
    "lsquo": ("punct", "left single quotation mark", "linkes einfaches Anführungszeichen", "bal egyszeres idézőjel"),
    "rsquo": ("punct", "right single quotation mark", "rechtes einfaches Anführungszeichen", "jobb egyszeres idézőjel"),
    "sbquo": ("punct", "single low-9 quotation mark", "einfaches Anführungszeichen unten", "alsó egyszeres idézőjel"),
    "ldquo": ("punct", "left double quotation mark", "linkes doppeltes Anführungszeichen", "bal kettős idézőjel"),
    "rdquo": ("punct", "right double quotation mark", "rechtes doppeltes Anführungszeichen", "jobb kettős idézőjel"),
    "bdquo": ("punct", "double low-9 quotation mark", "doppeltes Anführungszeichen unten", "alsó kettős idézőjel"),
    "dagger": ("punct", "dagger", "Kreuz", "kereszt"),
    "Dagger": ("punct", "double dagger", "Doppelkreuz", "kettős kereszt"),
    "bull": ("punct", "bullet", "Aufzählungspunkt", "felsorolásjel"),
    "hellip": ("punct", "horizontal ellipsis", "Auslassungspunkte", "három pont"),
    "permil": ("punct", "per mille sign", "Promillezeichen", "ezrelékjel"),
    "prime": ("punct", "prime (minutes, feet)", "Minutenzeichen (Fuß)", "egyszeres vessző (perc, láb)"),
    "Prime": ("punct", "double prime (seconds, inches)", "Sekundenzeichen (Zoll)", "kétszeres vessző (másodperc, hüvelyk)"),
    "lsaquo": ("punct", "single left-pointing angle quotation mark", "einfaches linkes Guillemet", "balra mutató egyszeres csúcsos idézőjel"),
    "rsaquo": ("punct", "single right-pointing angle quotation mark", "einfaches rechtes Guillemet", "jobbra mutató egyszeres csúcsos idézőjel"),
    "oline": ("punct", "overline", "Überstrich", "felülvonás"),
    "frasl": ("punct", "fraction slash", "Bruchstrich", "törtvonal"),
    "euro": ("letterlike", "euro sign", "Euro-Zeichen", "euró jel"),
    "image": ("letterlike", "black-letter capital I (imaginary part)", "Fraktur-I (Imaginärteil)", "gót nagy I (képzetes rész)"),
    "weierp": ("letterlike", "script capital P (power set)", "Weierstraß-p (Potenzmenge)", "írott nagy P (hatványhalmaz)"),
    "real": ("letterlike", "black-letter capital R (real part)", "Fraktur-R (Realteil)", "gót nagy R (valós rész)"),
    "trade": ("letterlike", "trade mark sign", "Markenzeichen", "védjegy jele"),
    "alefsym": ("letterlike", "alef symbol", "Alef-Symbol", "alef szimbólum"),
    "larr": ("arrows", "leftwards arrow", "Pfeil nach links", "balra mutató nyíl"),
    "uarr": ("arrows", "upwards arrow", "Pfeil nach oben", "felfelé mutató nyíl"),
    "rarr": ("arrows", "rightwards arrow", "Pfeil nach rechts", "jobbra mutató nyíl"),
    "darr": ("arrows", "downwards arrow", "Pfeil nach unten", "lefelé mutató nyíl"),
    "harr": ("arrows", "left right arrow", "Pfeil nach links und rechts", "kétirányú vízszintes nyíl"),
    "crarr": ("arrows", "downwards arrow with corner leftwards (return)", "Pfeil nach unten mit Ecke nach links (Eingabe)", "lefelé, majd balra mutató nyíl (Enter)"),
    "lArr": ("arrows", "leftwards double arrow", "Doppelpfeil nach links", "balra mutató kettős nyíl"),
    "uArr": ("arrows", "upwards double arrow", "Doppelpfeil nach oben", "felfelé mutató kettős nyíl"),
    "rArr": ("arrows", "rightwards double arrow (implies)", "Doppelpfeil nach rechts (folgt)", "jobbra mutató kettős nyíl (következik)"),
    "dArr": ("arrows", "downwards double arrow", "Doppelpfeil nach unten", "lefelé mutató kettős nyíl"),
    "hArr": ("arrows", "left right double arrow (if and only if)", "Doppelpfeil nach links und rechts (genau dann, wenn)", "kétirányú kettős nyíl (akkor és csak akkor)"),
    "forall": ("math", "for all", "für alle", "minden"),
    "part": ("math", "partial differential", "partielle Ableitung", "parciális derivált"),
    "exist": ("math", "there exists", "es gibt", "létezik"),
    "empty": ("math", "empty set", "leere Menge", "üres halmaz"),
    "nabla": ("math", "nabla", "Nabla", "nabla"),
    "isin": ("math", "element of", "Element von", "eleme"),
    "notin": ("math", "not an element of", "kein Element von", "nem eleme"),
    "ni": ("math", "contains as member", "enthält als Element", "elemként tartalmazza"),
    "prod": ("math", "n-ary product", "Produktzeichen", "szorzatjel"),
    "sum": ("math", "n-ary summation", "Summenzeichen", "szummajel"),
    "minus": ("math", "minus sign", "Minuszeichen", "mínuszjel"),
    "lowast": ("math", "asterisk operator", "Sternoperator", "csillag művelet"),
    "radic": ("math", "square root", "Quadratwurzel", "négyzetgyök"),
    "prop": ("math", "proportional to", "proportional zu", "arányos"),
    "infin": ("math", "infinity", "unendlich", "végtelen"),
    "ang": ("math", "angle", "Winkel", "szög"),
    "and": ("math", "logical and", "logisches Und", "logikai és"),
    "or": ("math", "logical or", "logisches Oder", "logikai vagy"),
    "cap": ("math", "intersection", "Schnittmenge", "metszet"),
    "cup": ("math", "union", "Vereinigungsmenge", "unió"),
    "int": ("math", "integral", "Integral", "integrál"),
    "there4": ("math", "therefore", "folglich", "tehát"),
    "sim": ("math", "tilde operator (similar to)", "Tilde-Operator (ähnlich)", "hullám művelet (hasonló)"),
    "cong": ("math", "approximately equal to", "ungefähr gleich", "megközelítőleg egyenlő"),
    "asymp": ("math", "almost equal to", "fast gleich", "majdnem egyenlő"),
    "ne": ("math", "not equal to", "ungleich", "nem egyenlő"),
    "equiv": ("math", "identical to", "identisch", "azonos"),
    "le": ("math", "less-than or equal to", "kleiner oder gleich", "kisebb vagy egyenlő"),
    "ge": ("math", "greater-than or equal to", "größer oder gleich", "nagyobb vagy egyenlő"),
    "sub": ("math", "subset of", "Teilmenge von", "részhalmaza"),
    "sup": ("math", "superset of", "Obermenge von", "bővebb halmaza"),
    "nsub": ("math", "not a subset of", "keine Teilmenge von", "nem részhalmaza"),
    "sube": ("math", "subset of or equal to", "Teilmenge oder gleich", "részhalmaza vagy egyenlő"),
    "supe": ("math", "superset of or equal to", "Obermenge oder gleich", "bővebb halmaza vagy egyenlő"),
    "oplus": ("math", "circled plus", "eingekreistes Plus", "bekarikázott plusz"),
    "otimes": ("math", "circled times", "eingekreistes Mal", "bekarikázott szorzás"),
    "perp": ("math", "up tack (perpendicular)", "senkrecht auf", "merőleges"),
    "sdot": ("math", "dot operator", "Punktoperator", "pont művelet"),
    "lceil": ("math", "left ceiling", "linke obere Gaußklammer", "bal felső egészrész"),
    "rceil": ("math", "right ceiling", "rechte obere Gaußklammer", "jobb felső egészrész"),
    "lfloor": ("math", "left floor", "linke untere Gaußklammer", "bal alsó egészrész"),
    "rfloor": ("math", "right floor", "rechte untere Gaußklammer", "jobb alsó egészrész"),
    "lang": ("math", "left-pointing angle bracket", "linke spitze Klammer", "bal csúcsos zárójel"),
    "rang": ("math", "right-pointing angle bracket", "rechte spitze Klammer", "jobb csúcsos zárójel"),
    "loz": ("other", "lozenge", "Raute", "rombusz"),
    "spades": ("other", "black spade suit", "Pik", "pikk"),
    "clubs": ("other", "black club suit", "Kreuz (Spielkarte)", "treff"),
    "hearts": ("other", "black heart suit", "Herz", "kőr"),
    "diams": ("other", "black diamond suit", "Karo", "káró"),
}

MARKS = {
    "GRAVE": ("grave", "Gravis", "tompa ékezettel"),
    "ACUTE": ("acute", "Akut", "éles ékezettel"),
    "CIRCUMFLEX": ("circumflex", "Zirkumflex", "kalappal"),
    "TILDE": ("tilde", "Tilde", "hullámvonallal"),
    "DIAERESIS": ("diaeresis", "Trema", "kettőspont ékezettel"),
    "RING ABOVE": ("ring above", "Ring", "körrel"),
    "CEDILLA": ("cedilla", "Cedille", "cedillával"),
    "STROKE": ("stroke", "Schrägstrich", "áthúzással"),
    "CARON": ("caron", "Hatschek", "hacsekkel"),
}

GREEK = {
    "ALPHA": ("Alpha", "Alpha", "alfa"), "BETA": ("Beta", "Beta", "béta"), "GAMMA": ("Gamma", "Gamma", "gamma"),
    "DELTA": ("Delta", "Delta", "delta"), "EPSILON": ("Epsilon", "Epsilon", "epszilon"),
    "ZETA": ("Zeta", "Zeta", "dzéta"), "ETA": ("Eta", "Eta", "éta"), "THETA": ("Theta", "Theta", "théta"),
    "IOTA": ("Iota", "Iota", "ióta"), "KAPPA": ("Kappa", "Kappa", "kappa"), "LAMDA": ("Lambda", "Lambda", "lambda"),
    "MU": ("Mu", "My", "mű"), "NU": ("Nu", "Ny", "nű"), "XI": ("Xi", "Xi", "kszí"),
    "OMICRON": ("Omicron", "Omikron", "omikron"), "PI": ("Pi", "Pi", "pí"), "RHO": ("Rho", "Rho", "ró"),
    "SIGMA": ("Sigma", "Sigma", "szigma"), "TAU": ("Tau", "Tau", "tau"), "UPSILON": ("Upsilon", "Ypsilon", "üpszilon"),
    "PHI": ("Phi", "Phi", "fí"), "CHI": ("Chi", "Chi", "khí"), "PSI": ("Psi", "Psi", "pszí"),
    "OMEGA": ("Omega", "Omega", "ómega"),
}


def describe(name, code):
    if name in NAMED:
        return NAMED[name]
    uname = unicodedata.name(chr(code))
    if uname.startswith("GREEK "):
        capital = " CAPITAL " in uname
        letter = GREEK[uname.split()[-1]]
        if capital:
            return ("greek", "Greek capital " + letter[0], "griechisches großes " + letter[1], "görög nagy " + letter[2])
        return ("greek", "Greek small " + letter[0].lower(), "griechisches kleines " + letter[1].lower(), "görög kis " + letter[2])
    # "LATIN CAPITAL LETTER A WITH GRAVE"
    words = uname.split()
    capital = words[1] == "CAPITAL"
    letter = words[3] if capital else words[3].lower()
    mark = " ".join(words[5:])
    en, de, hu = MARKS[mark]
    group = "latin1" if 160 <= code <= 255 else "latinx"
    if capital:
        return (group, "capital %s with %s" % (letter, en), "großes %s mit %s" % (letter, de), "nagy %s %s" % (letter, hu))
    return (group, "small %s with %s" % (letter, en), "kleines %s mit %s" % (letter, de), "kis %s %s" % (letter, hu))


def main():
    entries = {g[0]: [] for g in GROUPS}
    for name, code in sorted(html.entities.name2codepoint.items(), key=lambda kv: (kv[1], kv[0])):
        group, en, de, hu = describe(name, code)
        if group == "latin1":
            assert 160 <= code <= 255, name
        entries[group].append((name, code, en, de, hu))
        if name not in KEEP_ESCAPED:
            entries["all"].append((name, code, en, de, hu))
    for suffix, index, encode in (("", 0, lambda s: s.encode("cp1252")),
                                  ("-de", 1, lambda s: s.encode("cp1252")),
                                  ("-hu", 2, lambda s: b"\xef\xbb\xbf" + s.encode("utf-8"))):
        lines = []
        for key, iso, *names in GROUPS:
            lines.append(("##" if iso else "#") + names[index])
            for name, code, *descs in entries[key]:
                lines.append("%s|&%s;|%d" % (descs[index], name, code))
        text = "\r\n".join(lines) + "\r\n"
        with open(os.path.join(OUT, "html-codes%s.txt" % suffix), "wb") as f:
            f.write(encode(text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
