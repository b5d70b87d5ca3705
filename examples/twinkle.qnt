/ Twinkle, Twinkle, Little Star: the French song "Ah ! vous dirai-je,
/ maman" (18th century) for three voices. A first score to read: every line
/ is explained.
/ Shows: notes as degrees, lengths, voices, voice transposition, a repeat
/ group, a part that is replayed, bar labels and comments.
/ length: 0:28
/ voices: 3

/ A quarter note lasts 0.58 seconds (=A0); voice 1 sounds an octave higher
/ (U+7), voice 2 an octave lower (U7). The M ends this set-up "measure",
/ which holds no notes.
=A0 U+7 V2 U7 M

/ Each measure writes voice 1, then V2 and voice 2, then V3 and voice 3.
/ 0 is C, 4 is G, 5 is A: degrees of the C major scale counted from C.
/ A ' after a note leaves a tiny gap, so that a repeated note is heard twice.
P01 / the first line, played again at the end
Q 0' 0 4' 4    V2 H 0 2    V3 H 2 4     M1
Q 5' 5 H 4     V2 H 3 0    V3 H 3 2     M2
Q 3' 3 2' 2    V2 H 3 0    V3 H 5 4     M3
Q 1' 1 H 0     V2 H -3 0'  V3 H 6 4'    M4

/ The middle line: two bars, played twice by the repeat group ( ... )1.
P
( Q 4' 4 3' 3  V2 H 0 -3   V3 H 4 3     M5
  Q 2' 2 H 1   V2 H 0 -3   V3 H 4 6     M6 )1

/ The first line again: R01 plays part 01 once more.
R01
