/ Frere Jacques: the French round (18th century) for four voices in F major,
/ with a drone in the fifth voice. Each voice sings the eight bars twice and
/ enters two bars after the one before.
/ Shows: a key signature with a flat (B& in bars 3 and 4 of the tune), every
/ voice layout Z0 to Z9 (the round moves around the two channels as the
/ voices come and go), repeat groups, anonymous parts, all five voices.
/ length: 0:44
/ voices: 5

/ F major, 130 quarter notes a minute. Voice 2 an octave up, voice 3 an
/ octave down, voice 4 two octaves down; voice 5 is the drone.
K1& =80
YA V2 YE U+7 V3 YC U7 V4 YB UE V5 YD U7
M

/ The tune in four two-bar steps, each bar sung twice:
/   Q 3 4 5 3'         F G A F
/   Q 5 6 H 7'         A B& C     (6 is B, flat by the key)
/   I 7 8 7 6 Q 5 3'   C D C B& A F
/   Q 3 0 H 3'         F C F
/ Every step ends on a detached note, since the next bar may start on the
/ same pitch. Each pair of bars is one repeat group ( ... )1 in a part of its
/ own, so that each can place the voices differently (Z is a part setting).

P Z0 / bars 1 and 2: voices 1 and 2 on the left
( Q 3 4 5 3'  M1 )1
P Z1 / bars 3 and 4: voices 1 and 3 on the left
( Q 5 6 H 7'  V2 Q 3 4 5 3'  M3 )1
P Z2 / bars 5 and 6: voices 2 and 3 on the left
( I 7 8 7 6 Q 5 3'  V2 Q 5 6 H 7'  V3 Q 3 4 5 3'  V5 Q 3 0' 3 0'  M5 )1
P Z3 / bars 7 and 8: voices 1 and 4 on the left
( Q 3 0 H 3'  V2 I 7 8 7 6 Q 5 3'  V3 Q 5 6 H 7'  V4 Q 3 4 5 3'  V5 Q 3 0' 3 0'  M7 )1
P Z4 / bars 9 and 10: voices 2 and 4 on the left
( Q 3 4 5 3'  V2 Q 3 0 H 3'  V3 I 7 8 7 6 Q 5 3'  V4 Q 5 6 H 7'  V5 Q 3 0' 3 0'  M9 )1
P Z5 / bars 11 and 12: voices 3 and 4 on the left
( Q 5 6 H 7'  V2 Q 3 4 5 3'  V3 Q 3 0 H 3'  V4 I 7 8 7 6 Q 5 3'  V5 Q 3 0' 3 0'  M11 )1
P Z6 / bars 13 and 14: voices 1 and 5 on the left
( I 7 8 7 6 Q 5 3'  V2 Q 5 6 H 7'  V3 Q 3 4 5 3'  V4 Q 3 0 H 3'  V5 Q 3 0' 3 0'  M13 )1
P Z7 / bars 15 and 16: voices 2 and 5 on the left
( Q 3 0 H 3'  V2 I 7 8 7 6 Q 5 3'  V3 Q 5 6 H 7'  V4 Q 3 4 5 3'  V5 Q 3 0' 3 0'  M15 )1
P Z8 / bars 17 and 18: voices 3 and 5 on the left
( V2 Q 3 0 H 3'  V3 I 7 8 7 6 Q 5 3'  V4 Q 5 6 H 7'  V5 Q 3 0' 3 0'  M17 )1
P Z9 / bars 19 and 20: voices 4 and 5 on the left
( V3 Q 3 0 H 3'  V4 I 7 8 7 6 Q 5 3'  V5 Q 3 0' 3 0'  M19 )1
P Z0 / bars 21 and 22: voices 1 and 2 on the left
( V4 Q 3 0 H 3'  V5 Q 3 0' 3 0'  M21 )1

P =E0 / a slower F major chord to end
W 5 V2 W 3 V3 W 7 V4 W 3 V5 W 3 M23
