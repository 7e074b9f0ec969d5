/* A stand-in of the game's define.h for zormake's script check, written for this project from
   what is known of the game's maintained header sets: only the names that zormake's generated
   scripts, its template and its conditions.ini use, each once, named as those headers name them
   (skill 14 is SKILL_SPEECH, the maximum hit points are STAT_max_hp). The numbers are this
   folder's own except the skills'; the check looks at names. */

/* Skills */
#define SKILL_SMALL_GUNS        (0)
#define SKILL_BIG_GUNS          (1)
#define SKILL_ENERGY_WEAPONS    (2)
#define SKILL_UNARMED_COMBAT    (3)
#define SKILL_MELEE             (4)
#define SKILL_THROWING          (5)
#define SKILL_FIRST_AID         (6)
#define SKILL_DOCTOR            (7)
#define SKILL_SNEAK             (8)
#define SKILL_LOCKPICK          (9)
#define SKILL_STEAL             (10)
#define SKILL_TRAPS             (11)
#define SKILL_SCIENCE           (12)
#define SKILL_REPAIR            (13)
#define SKILL_SPEECH            (14)
#define SKILL_BARTER            (15)
#define SKILL_GAMBLING          (16)
#define SKILL_OUTDOORSMAN       (17)

/* Stats */
#define STAT_st                 (0)
#define STAT_pe                 (1)
#define STAT_en                 (2)
#define STAT_ch                 (3)
#define STAT_iq                 (4)
#define STAT_ag                 (5)
#define STAT_lu                 (6)
#define STAT_max_hp             (7)
#define STAT_ac                 (8)
#define STAT_carry_amt          (9)
#define STAT_heal_rate          (10)
#define STAT_gender             (11)
#define STAT_current_hp         (12)
#define STAT_current_poison     (13)
#define STAT_current_rad        (14)

/* Genders */
#define GENDER_MALE             (0)
#define GENDER_FEMALE           (1)

/* Reactions */
#define BAD_REACTION            (1)
#define NEUTRAL_REACTION        (2)
#define GOOD_REACTION           (3)
