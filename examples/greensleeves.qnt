/ Greensleeves: the English folk song (16th century) in A minor, for a
/ melody, a plucked accompaniment and a bass.
/ Shows: waveform definitions of the harmonic form (J...S), accidentals that
/ last to the bar line (G# and F# of the minor key), the downward note mode
/ (@) for the bass with + for a note above, dotted notes, parts replayed with
/ a slower tempo for the last line, a pickup measure.
/ length: 0:59
/ voices: 3

/ Three waveforms of our own: a soft, recorder-like melody (A), a bright
/ plucked string with many harmonics (B), a round bass (D). The last
/ definition of a waveform is the one that sounds.
JASF6300000C
JBSC9764321A
JDSF8200000C

/ 3/4 at about 103 quarter notes a minute. Voices 2 and 3 on the left, the
/ melody on the right. The bass (voice 3) sounds an octave lower.
=A0 Z2
YA V2 YB V3 YD U7
M

/ A minor has no key signature; its G# and F# are written where they occur,
/ and hold for the rest of the measure. Note that the degree A is F5, so
/ F#5 is written A#.
/ The bass is written in the downward mode: 2 is two steps below C (A2
/ after U7), +1 one step above (D3). "*" returns to upward notes.

Q 5 M0 / the pickup: one quarter note

P01 / bars 1 to 4, sung twice in the verse
H 7 Q 8       V2 I -5 -2 0 2 0 -2   V3 @ H. 2' *  M1
Q. 9 I A Q 9  V2 I -5 -3 0 2 0 -3   V3 @ H. 0' *  M2
H 8 Q 6       V2 I -6 -3 -1 1 -1 -3 V3 @ H. 3' *  M3
Q. 4 I 5 Q 6  V2 I -5 -3 -1 2 -1 -3 V3 @ H. 5' *  M4

P02 / bars 5 to 8: to the dominant
H 7 Q 5'      V2 I -4 -2 0 3 0 -2   V3 @ H. 4' *  M5
Q. 5 I 4# Q 5 V2 I -6 -4 -2 1 -2 -4 V3 @ H. +1' * M6
H 6 Q 4#      V2 I -5 -3# -1 2 -1 -3 V3 @ H. 5' * M7
H 2 Q 5       V2 I -5 -3# -1 2 -1 -3 V3 @ H. 5' * M8

R01 / bars 9 to 12 are bars 1 to 4

P03 / bars 13 to 16: the verse ends; the second G# (4) is sharp too
Q. 7 I 6 Q 5  V2 I -4 -2 0 3 0 -2   V3 @ H. 4' *  M13
Q. 4# I 3# Q 4 V2 I -5 -3# -1 2 -1 -3 V3 @ H. 5' * M14
H. 5'         V2 I -5 -2 0 2 0 -2   V3 @ H. 2' *  M15
H. 5          V2 I -5 -2 0 2 0 -2   V3 @ H. 2' *  M16

P04 / bars 17 to 20: the refrain
H. B'         V2 I -5 -3 0 2 0 -3   V3 @ H. 0' *  M17
Q. B I A# Q 9 V2 I -5 -3 0 2 0 -3   V3 @ H. 0' *  M18
H 8 Q 6       V2 I -6 -3 -1 1 -1 -3 V3 @ H. 3' *  M19
Q. 4 I 5 Q 6  V2 I -5 -3 -1 2 -1 -3 V3 @ H. 5' *  M20

P05 / bars 21 to 24
H 7 Q 5'      V2 I -4 -2 0 3 0 -2   V3 @ H. 4' *  M21
Q. 5 I 4# Q 5 V2 I -6 -4 -2 1 -2 -4 V3 @ H. +1' * M22
H 6 Q 4#      V2 I -5 -3# -1 2 -1 -3 V3 @ H. 5' * M23
H. 2          V2 I -5 -3# -1 2 -1 -3 V3 @ H. 5' * M24

R04 / bars 25 to 28 are the refrain again
R03 =D0 / and the last line, bars 29 to 32, slower
