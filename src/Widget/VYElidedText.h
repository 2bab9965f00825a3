#pragma once

class QLabel;
class QString;

// Text from a server as widgets show it: always plain text (markup, links and picture
// references in it show as the characters they are) and at most kMaxRemoteTextChars
// characters, so that laying it out stays quick whatever the server sends.
constexpr int kMaxRemoteTextChars = 256;

// The text cut to kMaxRemoteTextChars; the first cut of a run is reported.
QString shownRemoteText(const QString &text);
// Shows the text on label as plain text.
void setRemoteText(QLabel *label, const QString &text);
// Shows pattern with its %1 replaced by the text on label, all as plain text.
void setRemoteText(QLabel *label, const QString &pattern, const QString &text);
// A tooltip that shows the text literally (a tooltip would take markup as markup).
QString remoteToolTip(const QString &text);
// Shows the text on label as plain text, elided at the right to maxWidth pixels of
// the label's font when wider, with the full text as tooltip.
void setElidedText(QLabel *label, const QString &text, int maxWidth);
