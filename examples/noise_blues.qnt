/ Five-Voice Shuffle: a twelve-bar blues in F, written for this project,
/ with a lead, a boogie bass, two voices of off-beat chords and noise drums.
/ Shows: a noise waveform (J...R) for the drums, fixed pitches (_) with the
/ short drum articulations (' for one tick, "," for half the note), swung
/ eighths as triplets (Q: and I:), thirty-second notes in the count-in,
/ blue notes (flats lasting to the bar line) with O1 keeping each voice's
/ accidentals apart, a natural (%), voices 1 and 5 on the left (Z6), a part
/ replayed with another waveform.
/ length: 0:55
/ voices: 5

/ Waveforms: A a brassy lead, B (default) the bass, C and D (defaults) the
/ chords, E noise from a 16-bit shift register (seed 0001, taps B400,
/ level C) for the drums.
JASFA864210C
JER0001B400C

/ F major's B& from the key; 115 quarter notes a minute; each voice keeps
/ its own accidentals (O1), so the lead's A& does not flatten the A of the
/ chords. The bass sounds two octaves lower.
K1& O1 =90 Z6
YA V2 YB UE V3 YC V4 YD V5 YE
M

/ Drums, in the fixed-pitch mode: 5 (61 Hz) is the kick, F (3.5 kHz) the
/ snare, D (1.6 kHz) the hi-hat, which sounds for a single tick (').
/ "*" returns to ordinary notes before the bar line.
V5 _ Q D' D' D' T F' F' F' F' F' F' F' F' * M0 / count-in

/ A swung beat is a long and a short triplet eighth: Q: (32 ticks) and I:
/ (16 ticks). Degrees: 3 is F4, 5& the blue A&4, 9& E&5, A F5; for the bass
/ (two octaves down) C& is A&3, D is B&3.
P01 / one chorus of twelve bars
Q: A I: 9& Q: 7 I: 5& Q 3 $  V2 Q: 3 I: 5 Q: 7 I: 8 Q: 9& I: 8 Q: 7 I: 5  V3 Q $ -2, $ -2,   V4 Q $ 2&, $ 2,   V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M1
H $ Q: 7 I: 5& Q 3           V2 Q: 3 I: 5 Q: 7 I: 8 Q: 9& I: 8 Q: 7 I: 5  V3 Q $ -2, $ -2,   V4 Q $ 2&, $ 2,   V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M2
Q: A I: 9& Q: 7 I: 5& Q 3 $  V2 Q: 3 I: 5 Q: 7 I: 8 Q: 9& I: 8 Q: 7 I: 5  V3 Q $ -2, $ -2,   V4 Q $ 2&, $ 2,   V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M3
Q: 3 I: 5& Q: 6 I: 6% Q 7 $  V2 Q: 3 I: 5 Q: 7 I: 8 Q: 9& I: 8 Q: 7 I: 5  V3 Q $ -2, $ -2,   V4 Q $ 2&, $ 2,   V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M4
Q: A I: 8 Q: 6 I: 5& Q 3 $   V2 Q: 6 I: 8 Q: A I: B Q: C& I: B Q: A I: 8  V3 Q $ -2&, $ -2,  V4 Q $ 1, $ 1,    V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M5
H $ Q: 6 I: 5& Q 3           V2 Q: 6 I: 8 Q: A I: B Q: C& I: B Q: A I: 8  V3 Q $ -2&, $ -2,  V4 Q $ 1, $ 1,    V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M6
Q: A I: 9& Q: 7 I: 5& Q 3 $  V2 Q: 3 I: 5 Q: 7 I: 8 Q: 9& I: 8 Q: 7 I: 5  V3 Q $ -2, $ -2,   V4 Q $ 2&, $ 2,   V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M7
H $ Q: 7 I: 5& Q 3           V2 Q: 3 I: 5 Q: 7 I: 8 Q: 9& I: 8 Q: 7 I: 5  V3 Q $ -2, $ -2,   V4 Q $ 2&, $ 2,   V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M8
Q: B I: 9 Q: 7 I: 6 Q 4 $    V2 Q: 7 I: 9 Q: B I: C Q: D I: C Q: B I: 9  V3 Q $ -1, $ -1,   V4 Q $ 2, $ 2,    V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M9
Q: A I: 8 Q: 6 I: 5& Q 3 $   V2 Q: 6 I: 8 Q: A I: B Q: C& I: B Q: A I: 8  V3 Q $ -2&, $ -2,  V4 Q $ 1, $ 1,    V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M10
Q: 7 I: 5& Q: 3 I: 2& Q 0 $  V2 Q: 3 I: 5 Q: 7 I: 8 Q: 9& I: 8 Q: 7 I: 5  V3 Q $ -2, $ -2,   V4 Q $ 2&, $ 2,   V5 _ Q: 5, I: D' Q: F, I: D' Q: 5, I: D' Q: F, I: D' * M11
Q: 0 I: 2 Q: 4 I: 6 Q 7 $    V2 Q: 7 I: 9 Q: B I: C Q: D I: C Q: B I: 9  V3 Q $ -1, $ -1,   V4 Q $ 2, $ 2,    V5 _ Q: 5, I: D' Q: F, I: D' I: F' F' F' F' F' F' * M12

R01 YC / the second chorus: the lead on waveform C

P =C0 / the last chord, slower, with a long snare
W A V2 W 3 V3 W -2 V4 W 2& V5 _ H F; H $ * M13
