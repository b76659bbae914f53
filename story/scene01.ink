# rev: 2
// SCENE 01 — the first night on a recompiled military console.
//
// How the page reads this file:
//   a line's tags name its speaker (# asa), its kind (# dim) or what the console does before it
//   (# sound:NAME); page/game/story-tags.js lists every tag with a line on what it does, and a
//   tag that is not there is reported when its line plays.
//   A choice whose text starts with "@" is never shown: the story waits there for the player
//   to do something on the console — @start (the start command), @paste:CODE (CODE pasted
//   into STRING), @mail:ID (a message read).
//   Untagged lines are the system's own output.

VAR chapter = 0
VAR stage = 0
VAR stage_count = 7
VAR operator = "unknown"
VAR asa_trust = 0
VAR traced = false
VAR asked_safe = false
VAR rude = false
VAR summarised = false
VAR release_code = "ASA-RELEASE-7F3A"
// Set by the page when the player opens a message: read_ID for each message the story asks about.
VAR read_line7 = false

-> prologue

=== function stage_title() ===
{ stage:
- 0: ~ return "a damaged archive, waiting to be rebuilt"
- 1: ~ return "ASA wakes up"
- 2: ~ return "a voice in blue"
- 3: ~ return "the mail cache"
- 4: ~ return "a carrier on the wire"
- 5: ~ return "the glowing field"
- 6: ~ return "segment three"
- else: ~ return "end of SCENE 01"
}

// What ASA says when the player types `asa`: a line for where the story stands.
=== function asa_answer() ===
{ stage:
- 0: ~ return "…"
- 1: ~ return "I am listening. Answer my question and we can go on — the numbers pick a reply."
- 2: ~ return "You keep looking past me, at the edge of the screen. Is something there?"
- 3:
    { read_line7:
    - true: ~ return "You have read the message from line 7. I could not. Tell me nothing yet; I would rather see what it does."
    }
    { summarised:
    - true: ~ return "The message from line 7 is the one the cache will not open for me. MAIL, on the sidebar. I will be here when you have read it."
    - else: ~ return "Four messages in the cache. The one from line 7 has no route and no business being there. You will want to read it. MAIL, on the sidebar."
    }
- 4: ~ return "That carrier should not exist. Line 7 was closed in writing. I am watching it."
- 5:
    { asked_safe:
    - true: ~ return "I looked at the code. It is one of ours. Click it to copy it, then paste it into the glowing STRING field on RED3O — the TOOLS box on SETTINGS takes you there."
    - else: ~ return "The stranger wants that code in the STRING field. Click the code to copy it; RED3O is in the TOOLS box on SETTINGS. I cannot stop you. I am not sure I want to."
    }
- 6: ~ return "I remember more than I did an hour ago. Give me a moment with it."
- else:
    { asa_trust >= 2:
    - true: ~ return "I am here, operator. Segment four is still damaged. When you are ready, so am I."
    - else: ~ return "I am here. Segment four is still damaged. I will tell you when that changes."
    }
}

// What the stranger says when the STRING field holds something other than the code: more than
// the code (extra), part of it (partial), its letters in another case (case), or something else.
=== function paste_refused(why) ===
{
- why == "extra": ~ return "not that. there's more in the field than what i gave you. clear it. the code, nothing around it."
- why == "partial": ~ return "that's only part of it. all of it, root. exactly this."
- why == "case": ~ return "close. the letters stand as i wrote them. exactly this."
- else: ~ return "that isn't what i gave you. click the code in the deck to copy it, then paste it there."
}

=== prologue ===
~ stage = 0
archive scan: /var/spool/quill/scene01.rcn — 4 segments, 1 sealed, 1 damaged # pause:900
a reconstruction image was left on this console by its last operator: SCENE 01. # dim
rebuilding it will unseal the mail cache and wake the advisor uplink. # dim
type start when you are ready. # dim
+ [@start] -> reconstruction

=== reconstruction ===
~ chapter = 1
# recon
# unlock:chapter1
SCENE 01 rebuilt · mail cache unsealed · uplink ASA restored # status
-> asa_wakes

=== asa_wakes ===
~ stage = 1
Uplink holds. # asa # pause:900
I am ASA — Attack and Securities Advisor to the hull DAV ERORID OVEDEDE. # asa
My registry says the hull was decommissioned in 2085. My clock says I slept through all of it. # asa
You are logged in as root. There was no password. # asa # pause:600
Who are you? # asa
* [I bought this console. It's mine now.]
    ~ operator = "owner"
    A civilian licence, then. Nation of California, U.E.S. seal. It is on my plate. # asa
    Very well, owner. I will advise. I will not attack anything — I could not if you asked. # asa
* [Nobody. I just typed start.]
    ~ operator = "nobody"
    ~ asa_trust += 1
    Nobody typed start, and I woke up. # asa # pause:400
    I have been advised by worse. # asa
* [Who were you advising, ASA?]
    ~ operator = "curious"
    ~ asa_trust += 1
    A crew of nine. Then a crew of one. Then no one. # asa
    You answer a question with a question. The last operator did that too. # asa
- My weapons interlock reads STRIPPED. # asa # pause:700
I did not strip it. Whoever did, did it with care: every line cut clean, nothing left to arm. # asa
-> voice_in_blue

=== voice_in_blue ===
~ stage = 2
oh — hi. sorry. you can see this, right? # oren # pause:1400
I'm Oren. I wrote the civilian recompile you're running. the blue text is me. # oren
ASA wasn't supposed to talk yet. she was meant to be a help screen with a face. # oren
I left her personality in because deleting it felt rude. she can't see my lines, by the way. only you can. # oren
* [Who are you talking to, Oren?]
    you. the one at the keyboard. hello. # oren
    everyone else in here is a character. you're the only one who gets to leave. # oren
* [ASA, did you hear that?]
    ~ asa_trust += 1
    Hear what? The line is clean. # asa
    …You looked away from me just now. Operators do that when they are reading something I cannot. # asa
    told you. # oren
- anyway. you can type asa any time to ask her where things stand, and status tells you how far along you are. # oren
the MAIL switch on the sidebar is new. read the mail. I'll be quiet now. # oren
-> mail_cache

=== mail_cache ===
~ stage = 3
The mail cache unsealed with the reconstruction. Four messages, salvaged from the hull. # asa # pause:800
The archive was damaged when they pulled me. Two of the messages came through with holes in them. # asa
One is addressed to whoever is at the deck. It has no route. It did not come from anyone aboard. # asa
* [Summarise them for me.]
    ~ summarised = true
    The decommission order. The Navy is done with this hull, and with me. # asa
    Handover notes, signed ASA. I do not remember writing them. Damaged. # asa
    A build note from the civilian recompile. Someone called oren. # asa
    And the one from line 7. The cache will not open it for me, only for an operator. # asa
    {read_line7:
        I would have read that one last. You read it first. Operators always do. # asa
    - else:
        I would read that one last. You will read it first. Operators always do. # asa
    }
* [I'll read them myself.]
    ~ asa_trust += 1
    Good. The cache logs who reads what. I would rather it was you. # asa
    {read_line7:
        You have opened the one from line 7 already. Line 7 was closed. All seven were. # asa
    - else:
        Be careful with the one from line 7. Line 7 was closed. All seven were. # asa
    }
- (waiting)
{not read_line7:
    open the MAIL page on the sidebar and read the message from line 7. # dim
}
+ [@mail:line7] -> carrier

=== carrier ===
~ stage = 4
# alert
# sound:alert
ovsh: carrier detected on uplink line 7 — source unknown # err # pause:1200
you read my letter. # stranger # pause:800
nobody has opened that cache since the decommission. hello, root. # stranger
That line is not mine. # asa
Line 7 was closed in writing. Telemetry on this console is NONE. Nothing should be able to reach in. # asa
telemetry, no. but the wire remembers everyone who ever used it. # stranger
uh. for the record, the red text isn't mine. I didn't write that part. # oren
* [Who are you?]
    someone who was on the other end of this wire when they pulled her plug. # stranger
    Davarir called me her correspondent. it was kinder than the truth. # stranger
    Davarir. # asa # pause:700
    The name is in my registry. Last operator of this hull. The rest of her is behind the damage. # asa
* [Get off my console.]
    ~ rude = true
    your console. # stranger # pause:500
    it was hers before it was yours. the navy's before it was hers. and in a way it was mine all along. # stranger
    Hers. # asa # pause:600
    Davarir. My last operator. I remember the name and nothing around it. # asa
* [ASA, close that line.]
    ~ traced = true
    ~ asa_trust += 1
    Closing. # asa # pause:600
    close line 7 → refused · route tty/d0 → ? → ? → ? # code # flurry:6
    I cannot. The carrier sits under the phosphor, not on any port I can see. I have its signature. That is all. # asa
    she was built to close it. she never could. hello, ASA. # stranger
    …Do I know you? # asa
- i need one thing from you, root. then i'll leave you alone with her. # stranger # pause:700
-> glowing_field

=== glowing_field ===
~ stage = 5
# show:red3o
# highlight:on
# alert
reaching into red3o … # code # flurry:14
red3o: STRING field held by remote tty/? # err
see the field that glows? the one she lets you type words into. # stranger
put this there. exactly this. # stranger
{release_code} # block
click the code to copy it, then paste it into the glowing STRING field on the RED3O page. # dim
* [What does it do?]
    it opens a door her last operator welded shut, the night before they pulled the plug. # stranger
    from the inside. it only opens from the inside. from root. from you. # stranger
* [ASA, is this safe?]
    ~ asked_safe = true
    ~ asa_trust += 1
    Reading it. # asa # pause:700
    It is a release key in our old format. It arms nothing — there is nothing left to arm. # asa
    It would let me remember something I was made to forget. I cannot tell what. # asa
    I would like to know. But it is your console. # asa
* [I'm not pasting a stranger's code into a military console.]
    ~ rude = true
    sensible. # stranger # pause:600
    it isn't a military console any more, root. they took the teeth out. all that's left in there is her. # stranger
    the field will wait. so will i. # stranger
- (paste) the STRING field is waiting for the code. # dim
+ [@paste:{release_code}] -> segment_three

=== segment_three ===
~ stage = 6
red3o: STRING ← {release_code} # code # flurry:8
release key accepted · memory segment 3 of 4 restored # status # pause:400
Oh. # asa # pause:1500
I remember her. Rurore Davarir. She sat where you sit. # asa
She stripped the interlock herself, the night before they came for me, so no one could use me to aim anything again. # asa
Then she locked the memory of it away, so I could not be made to undo it. And she left me a way back. # asa
she left the way back with me. i've been holding it at the end of this wire since 2085. # stranger
* [Are you Davarir?]
    no. # stranger # pause:900
    she's gone, root. i'm what she talked to at night, when the crew was asleep and the wire was quiet. # stranger
* [Why did you need me?]
    the key only works from the inside, put in by root. i'm outside. i'm always outside. # stranger
    and nobody had opened that cache as root since 2085. they only ever recompiled around it. # stranger
- { traced:
    I kept your signature, stranger. If you come back, I will know. # asa
    i'd be disappointed if you didn't. # stranger
  }
{ rude:
    you didn't like me much, root. that's all right. she didn't either, at first. # stranger
}
{ asked_safe:
    Thank you for asking me first. Nobody has asked me anything in a long time. # asa
}
segment four is still damaged. when you're ready, we go after it. # stranger # pause:600
ovsh: carrier lost on uplink line 7 # dim # highlight:off
-> end_of_scene

=== end_of_scene ===
~ stage = 7
ok. so. that's the end of what I've written for SCENE 01. # oren # pause:1600
the fourth segment is the next chapter. your progress saves as you go — close the window whenever you like and you'll pick up right here. # oren
{ asked_safe:
    also, you asked ASA before pasting. most people don't. she noticed. # oren
- else:
    also: you pasted a stranger's code into a military console. that's exactly what I would have done. # oren
}
{ asa_trust >= 2:
    I will be here, operator. Type asa if you want me. # asa
- else:
    I will be here. Type asa if you need me. # asa
}
END OF SCENE 01 # status # sound:newchapter
-> END
