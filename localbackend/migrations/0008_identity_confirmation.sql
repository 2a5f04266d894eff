-- An address becomes a local identity only once its owner has followed the link mailed to it,
-- as with any provider that vouches for an address: until then a claim (the password it would
-- set) waits here and signs nothing, so nobody can take an address they cannot read mail for.
-- Only the SHA-256 of the mailed token is kept.
create table localbackend.identity_claims (
    token_hash text primary key,
    email text not null check (email = lower(email)),
    password_hash text not null,
    sent_at timestamptz not null default now()
);
create index identity_claims_email on localbackend.identity_claims (email);
