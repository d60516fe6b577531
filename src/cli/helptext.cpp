/*
 * Supplies the command's German usage text as one constant string, built into the program, so
 * showing it needs no data file and cannot fail on a missing one. Nothing is computed: defaults,
 * code page numbers, limits and exit statuses are plain words in the text and follow no constant
 * elsewhere, so a change to an option's behaviour has to be repeated here by hand. The text runs
 * from the call syntax through record form, translation, selection and copybook layouts to output,
 * reports and exit statuses. Options whose meaning depends on the mode appear in more than one of
 * these sections.
 */
#include "cli/cliargs.h"

// Returns a pointer to a string literal, so it is never null, stays valid until the program ends
// and may be read from several threads at once. The caller must neither free it nor write to it.
// No state is read, which means the call can come before any option is parsed or any input opened.
// Where the text goes, and with which exit status the program then ends, is left to the caller.
const char* HelpText()
{
    // The raw literal keeps line breaks, spaces and backslashes exactly as typed, and a closing
    // parenthesis directly followed by a double quote would end it early. Text starts right after
    // the opening parenthesis to avoid an empty first line, and the last line break ends the
    // output cleanly. Descriptions start after 36 characters, padded with spaces; a longer option
    // such as --redefine puts its description on the next line. Two options are listed twice and
    // need both places edited: --codepage, and --eol, whose default is crlf normally but lf with
    // --layout. The statuses 130 and 143 are 128 plus SIGINT (2) and SIGTERM (15), the rule
    // ConvertInput follows. The --typ example holds only while no other long option begins that
    // way.
    return R"(Aufruf: zandor-convert [OPTION]... EINGABE...
Konvertiert Datendateien und dBase-Tabellen wie Zandor, ohne Fenster.
Eine Eingabe - liest die Standardeingabe, eine *.dbf-Eingabe ist eine dBase-Tabelle.
Lange Optionen lassen sich abkürzen, solange sie eindeutig bleiben (--typ), kurze
zusammenfassen (-qt ebcdic); nach -- ist jedes Argument eine Eingabe.

Satzform und Zeichensatz:
  -t, --type ansi|ascii|ebcdic      Zeichensatz der Eingabe (Vorgabe ansi)
  -f, --fixed [N]                   feste Sätze zu N Bytes; ohne N und mit --crlf yes
                                    gibt das erste Zeilenende die Länge, wie im Fenster
      --crlf yes|no                 feste Sätze enden mit CR LF (Vorgabe yes)
  -v, --variable BEGRENZER          variable Sätze, beendet durch BEGRENZER:
                                    lf, cr, crlf, xNN oder ein druckbares Zeichen
      --rdw                         variable Sätze, jeder nach einem Satzlängenwort:
                                    2 Bytes Länge (big-endian, mit dem 4-Byte-Wort), 2 Bytes null
      --bdw                         Blöcke, jeder nach einem Blocklängenwort, mit --rdw-Sätzen

Übersetzung:
  -T, --table NAME|DATEI            ebctoans, ebctoasc, asctoebc, anstoebc, anstoasc, asctoans,
                                    customer, tranread, none oder eine Codetabelle von 256 Bytes;
                                    die mitgelieferten *.con sind für CCSID 273 (deutsches
                                    EBCDIC), Windows-1252 (ANSI) und 850 (ASCII); andere
                                    Host-Daten übersetzen sie falsch: dafür --codepage.
                                    -t ebcdic ohne Tabelle: ebctoans
      --codepage NAME               eingebaute Host-Codepage statt der *.con für ebctoans,
                                    anstoebc, ebctoasc und asctoebc: 037, 273, 277, 278, 280,
                                    284, 285, 297, 500, 871, 1047, 1140 bis 1149 (auch cp037,
                                    ibm-037); ohne -T von EBCDIC nach ANSI, von ANSI oder
                                    ASCII nach EBCDIC. 0x25 ist LF, 0x15 NEL, 0x0D CR
      --keep BEREICHE               Bytes jedes Satzes, die unverändert bleiben (gepackte oder
                                    binäre Felder), ab 1 gezählt, z. B. 31-35,60-64

Auswahl und Form der Ausgabe:
      --part A-B                    nur die Sätze A bis B
      --cross N                     Querschnitt: N Sätze gleichmäßig über die Datei
      --split N                     Aufteilung in Dateien zu N Sätzen
      --prefix TEXT                 TEXT vor jedem Satz einfügen
      --suffix TEXT                 TEXT nach jedem Satz einfügen
      --number[=START]              laufende Nummer anhängen (Vorgabe ab 1), auch bei dBase;
                                    die Ziffern im Zeichensatz der Ausgabe
      --fields BEGRENZER            Strukturanalyse, dann die Felder auf feste Breiten
                                    (schreibt TITEL.std)
      --text-delim ZEICHEN          Textbegrenzer der Felder (nur mit --fields)
      --drop-deleted                dBase-Tabellen: gelöschte Sätze weglassen
      --hexlog DATEI                gefundene Steuerzeichen 0x00-0x1F in DATEI protokollieren,
                                    ein Abschnitt je Eingabe; nie eine Eingabe oder Ausgabe,
                                    eine vorhandene DATEI nur mit --force ersetzt
      --to utf-8                    die Ausgabe in UTF-8 statt im Zielzeichensatz der Tabelle
                                    (nicht mit -T DATEI, customer, tranread; EBCDIC-Ausgabe
                                    nur mit --codepage)
      --eol crlf|lf                 Zeilenende jedes ausgegebenen Satzes (Vorgabe crlf)

Satzbeschreibung (COBOL-Copybook):
      --layout DATEI                Sätze durch das Copybook DATEI lesen und als Werte schreiben
                                    (gepackt, gezont, binär, Text); -f ohne N nimmt seine Länge
      --layout-list                 die Feldtabelle zeigen: Stufe, Name, PIC, USAGE, Position,
                                    Länge, Anzahl und die Satzlänge
      --format jsonl|csv|text       JSON-Zeilen (Vorgabe), CSV nach RFC 4180 oder feste Spalten
      --codepage NAME               Codepage der Texte und Ziffern: 037, 273, 277, 278, 280, 284,
                                    285, 297, 500, 871, 1047, 1140-1149 (Vorgabe 037), ascii, cp1252
      --trim none|left|right|both   Leerzeichen und Nullbytes der Texte entfernen (Vorgabe right)
      --strict                      das erste ungültige Feld beendet den Lauf (Status 1, nichts
                                    geschrieben)
      --strict-sign                 vorzeichenlose Felder nur mit Vorzeichen F
      --strict-binary               binäre Werte breiter als ihr PIC sind ungültig
      --float ieee|ibm              COMP-1 und COMP-2 als IEEE 754 statt IBM-Hexadezimal
      --sync                        SYNC-Felder auf ihre Größe ausrichten
      --occurs shrink|keep          OCCURS DEPENDING ON in festen Sätzen: nur der Platz der
                                    Elemente (shrink) oder der des Höchstwerts (keep, Vorgabe)
      --redefine GRUPPE=FELD:WERT[,WERT...]
                                    GRUPPE nur in Sätzen schreiben, deren FELD einen WERT hat
      --where FELD=WERT             nur Sätze, deren FELD den WERT hat
      --csv-delimiter ZEICHEN       Spaltentrenner der CSV-Ausgabe (Vorgabe ,; tab)
      --eol lf|crlf                 Zeilenende der Ausgabe (Vorgabe lf)

Ausgabe und Ablauf:
  -o, --output DATEI|-              Ausgabedatei oder Standardausgabe; Vorgabe: der Name, den
                                    das Fenster wählt (neben der Eingabe); ein Gerät, eine
                                    benannte Pipe oder /dev/stdout wird direkt beschrieben
      --output-dir VERZ             die Namen des Fensters in VERZ statt neben der Eingabe
      --force                       eine vorhandene Ausgabe, ein Protokoll oder einen Bericht
                                    ersetzen (sonst Abbruch, Status 1); die ersetzte Datei
                                    behält Rechte und Gruppe, ein symbolischer Link bleibt
  -j, --jobs N                      mehrere Eingaben, N zugleich; zwei Eingaben mit einem
                                    Ausgabenamen werden vorher abgelehnt (Status 2); mit
                                    --layout auch eine Eingabe in Blöcken auf N Threads
  -q, --quiet                       keine Fortschrittsanzeige
  -h, --help                        diese Hilfe
      --version                     die Version

Berichte (TITEL.stb, TITEL.std, Error.log) stehen neben der Ausgabe.

Beendigungsstatus:
  0    jede Eingabe wurde konvertiert
  1    eine Eingabe wurde abgelehnt oder ein Lauf ist gescheitert (nichts halb geschrieben)
  2    falscher Aufruf
  130  Strg-C (SIGINT), 143 SIGTERM: jede laufende Konvertierung angehalten, nichts
       Unfertiges behalten

Meldungen stehen auf der Standardfehlerausgabe, jede mit dem Namen der Eingabe davor.
)";
}
