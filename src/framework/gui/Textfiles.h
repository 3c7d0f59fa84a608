#pragma once
// Text files of the text windows: read as UTF-8 (else Windows-1252, a byte-order mark
// first), written with CR LF in Windows-1252 when every character fits, else UTF-8 with a
// byte-order mark; and a small RTF writer and reader for bold, italic and underline.
#include <QString>
#include <string>

class QTextDocument;

namespace Gui {

// False with the reason when the file cannot be read.
bool ReadTextFile(const std::string& path, QString& text, std::string& error);
// Lines end with CR LF in the file; false with the reason when it cannot be written.
bool WriteTextFile(const std::string& path, const QString& text, std::string& error);
bool WriteBytesFile(const std::string& path, const std::string& bytes, std::string& error);

bool LooksLikeRtf(const QString& text);
// The document as RTF: runs with bold, italic and underline, other characters as \uN.
std::string DocumentToRtf(const QTextDocument& document);
// Fills the document from RTF; groups it does not know are skipped.
void RtfToDocument(const std::string& rtf, QTextDocument& document);

}  // namespace Gui
