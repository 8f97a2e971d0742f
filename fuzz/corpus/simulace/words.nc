N1 G90 (start)
M10
G01 X10 Y0 Z0.2 E1 F1200 ; comment
G02 X0 Y10 R10
G03 X-10 Y0 I-10 J0
'apostrophe
/ slash
M11
G00 Z5
G1 X+5.5 Y-.5
G2 X5.5 Y-.5 I1 J1
