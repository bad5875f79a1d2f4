Morgavel Application

Handle:Vexx
First: John
Last: Smith
Age: 23
Voice: 5035550123
Data: 5035550124

BBS Info
컴컴컴컴

BBS Name: The Sunken Exchange
BBS Line: 5035550147
Total Meg: 1200
Other Nets: FidoNet, WWIVnet
PhreakNet

Affils: Zovar


BBS Software: WWIV 4.22
